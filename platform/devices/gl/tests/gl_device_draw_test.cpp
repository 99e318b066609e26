// Known pictures drawn on GlDevice and read back: orientation, shading, culling, depth,
// texturing, blending, lighting, transforms, clipping, points and sprites; Clear and viewports.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3dx_math.h"
#include "platform/devices/gl/tests/gl_test_device.h"

namespace {

struct Probe {
  int x, y;  // pixels from the top-left corner
  D3DCOLOR colour;
  int tolerance = 2;
};

// One picture on a fresh device: the render states, stage 0's states and the transforms set, the
// target cleared, a square texture bound and the mesh drawn; then pixels probed and counted.
struct Shot {
  const char* name;
  std::vector<DWORD> states, stage0;  // state, value, state, value...
  Mesh mesh;
  std::vector<Probe> probes = {};
  std::vector<std::pair<D3DCOLOR, int>> counts = {};  // pixels of exactly this colour
  std::vector<D3DCOLOR> texels = {};                  // top row first; no texture when empty
  D3DCOLOR clear = kBlack;
  void (*transform)(GlDevice*) = nullptr;
  friend void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.name; }
};

constexpr auto F = FloatToStateBits;

// 90 degrees looking down +z, from depth 1 to 100.
void Perspective(GlDevice* device) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2.0f, 1.0f, 1.0f, 100.0f);
  EXPECT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), S_OK);
}

// Moved to x = 0.5, then halved: clip x 0.25 is pixel 40 (the other order gives 48).
void WorldThenView(GlDevice* device) {
  D3DXMATRIX world, view;
  EXPECT_EQ(device->SetTransform(D3DTS_WORLD, D3DXMatrixTranslation(&world, 0.5f, 0, 0)), S_OK);
  EXPECT_EQ(device->SetTransform(D3DTS_VIEW, D3DXMatrixScaling(&view, 0.5f, 0.5f, 1)), S_OK);
}

// A quad at depth z filling the middle of the Perspective picture.
Mesh Facing(float z) {
  return Quad(-z / 2, -z / 2, z / 2, z / 2, kRed, z);
}

// The 2 x 2 texture kCorners drawn from `near` to `far` pixels on each axis.
std::vector<Probe> CornersAt(int near, int far) {
  return {{near, near, kRed}, {far, near, kGreen}, {near, far, kBlue}, {far, far, kWhite}};
}

constexpr D3DCOLOR kGrey = 0xFF808080, kHalfRed = 0x80FF0000, kHalfWhite = 0x80FFFFFF;
const std::vector<D3DCOLOR> kCorners = {kRed, kGreen, kBlue, kWhite};
const Mesh kGreyQuad = TexturedQuad(kGrey, kGrey), kWhiteQuad = TexturedQuad(kWhite, kWhite);
const Mesh kFadingQuad = TexturedQuad(kWhite, kHalfWhite);
const Corner kLeft{-0.8f, -0.8f, kGreen}, kTop{0.0f, 0.8f, kGreen}, kRight{0.8f, -0.8f, kGreen};
const Mesh kClockwise = Coloured(D3DPT_TRIANGLELIST, {kLeft, kTop, kRight}),
           kAnticlockwise = Coloured(D3DPT_TRIANGLELIST, {kLeft, kRight, kTop});
const Mesh kRgb = Coloured(D3DPT_TRIANGLELIST, {{-1, -1, kRed}, {-1, 1, kGreen}, {1, -1, kBlue}});
const Mesh kNearFirst =
    Quad(-0.5f, -0.5f, 0.5f, 0.5f, kRed, 0.2f) + Quad(-0.5f, -0.5f, 0.5f, 0.5f, kGreen, 0.8f);
const Mesh kGreenDot = Coloured(D3DPT_POINTLIST, {{0, 0, kGreen}});
const Mesh kSameDepth = Quad(-1, -1, 1, 1, kRed) + Quad(-1, -1, 1, 1, kGreen);
// Source over destination by source alpha: the emitter's fading pass.
const std::vector<DWORD> kOver = {D3DRS_ALPHABLENDENABLE, TRUE,
                                  D3DRS_SRCBLEND,         D3DBLEND_SRCALPHA,
                                  D3DRS_DESTBLEND,        D3DBLEND_INVSRCALPHA};
const std::vector<DWORD> kAlphaOfBoth = {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE,  D3DTSS_ALPHAARG2,
                                         D3DTA_TEXTURE,    D3DTSS_ALPHAOP, D3DTOP_MODULATE};
// The target less the source times its alpha, where alpha > 0x80, in green and alpha only.
const std::vector<DWORD> kMaskedTestedReverse = {
    D3DRS_ALPHABLENDENABLE, TRUE,           D3DRS_SRCBLEND,         D3DBLEND_SRCALPHA,
    D3DRS_DESTBLEND,        D3DBLEND_ONE,   D3DRS_BLENDOP,          3 /* REVSUBTRACT */,
    D3DRS_ALPHATESTENABLE,  TRUE,           D3DRS_ALPHAREF,         0x80,
    D3DRS_ALPHAFUNC,        D3DCMP_GREATER, D3DRS_COLORWRITEENABLE, 2 | 8 /* green, alpha */};

// Rows without states draw on Direct3D's defaults: depth LESSEQUAL, CCW culling, stage 0 taking
// texture x diffuse colour and texture alpha, points 1 to 64 pixels unscaled, identity transforms.
// clang-format off
const Shot kShots[] = {
    {"UpperHalfIsTheTopRows", {}, {}, Quad(-1, 0, 1, 1, kRed), {{10, 31, kRed}, {10, 32, kBlack}}, {{kRed, 64 * 32}}},
    {"TextureFromItsTopLeftCorner", {}, {}, kWhiteQuad, CornersAt(10, 54), {}, kCorners},
    {"GouraudBlendsTheCorners", {}, {}, kRgb, {{21, 42, 0xFF555555, 12}}},  // a third of each
    {"FlatTakesTheFirstVertex", {D3DRS_SHADEMODE, D3DSHADE_FLAT}, {}, kRgb, {{21, 42, kRed}}},
    {"DefaultCullKeepsClockwise", {}, {}, kClockwise, {{32, 40, kGreen}}},
    {"DefaultCullDropsAnticlockwise", {}, {}, kAnticlockwise, {{32, 40, kBlack}}},
    {"CullCwDropsClockwise", {D3DRS_CULLMODE, D3DCULL_CW}, {}, kClockwise, {{32, 40, kBlack}}},
    {"CullNoneKeepsAnticlockwise", {D3DRS_CULLMODE, D3DCULL_NONE}, {}, kAnticlockwise, {{32, 40, kGreen}}},
    {"DefaultDepthHidesTheFarQuad", {}, {}, kNearFirst, {{32, 32, kRed}}},
    {"DefaultDepthPassesEqualDepths", {}, {}, kSameDepth, {{32, 32, kGreen}}},
    {"DepthOffDrawsInOrder", {D3DRS_ZENABLE, D3DZB_FALSE}, {}, kNearFirst, {{32, 32, kGreen}}},
    {"DepthWritesOffDrawInOrder", {D3DRS_ZWRITEENABLE, FALSE}, {}, kNearFirst, {{32, 32, kGreen}}},
    {"DepthGreaterPassesNothing", {D3DRS_ZFUNC, D3DCMP_GREATER}, {}, kNearFirst, {{32, 32, kBlack}}},
    {"DefaultStageModulates", {}, {}, kGreyQuad, {{32, 32, 0xFF008000}}, {}, {kGreen}},
    {"StageSelectsDiffuse", {}, {D3DTSS_COLOROP, D3DTOP_SELECTARG2, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, kGreyQuad, {{32, 32, kGrey}}, {}, {kGreen}},
    {"StageAddsTheComplement", {}, {D3DTSS_COLOROP, D3DTOP_ADD, D3DTSS_COLORARG2, D3DTA_DIFFUSE | 0x10}, kGreyQuad, {{32, 32, 0xFF7FFF7F}}, {}, {kGreen}},
    {"StageDisabledDrawsDiffuse", {}, {D3DTSS_COLOROP, D3DTOP_DISABLE}, kGreyQuad, {{32, 32, kGrey}}, {}, {kGreen}},
    // Alpha a = 128/255 at the upper right: red 128, green 255 (1 - a), alpha a*a + (1 - a).
    // The lower left's a = (128/255)^2 when vertex alpha counts: red 64, green 191, alpha 0.81.
    {"FadingBlendsByVertexTimesTextureAlpha", kOver, kAlphaOfBoth, kFadingQuad, {{50, 14, 0xBF807F00}, {14, 50, 0xCE40BF00, 3}}, {}, {kHalfRed}, kGreen},
    {"BothSrcAlphaSetsTheDestinationToo", {D3DRS_ALPHABLENDENABLE, TRUE, D3DRS_SRCBLEND, 12}, {}, kFadingQuad, {{50, 14, 0xBF807F00}}, {}, {kHalfRed}, kGreen},
    {"BothInvSrcAlphaSetsTheDestinationToo", {D3DRS_ALPHABLENDENABLE, TRUE, D3DRS_SRCBLEND, 13}, {}, kFadingQuad, {{50, 14, 0xBF7F8000}}, {}, {kHalfRed}, kGreen},
    {"DefaultAlphaIsTheTexturesAlone", kOver, {}, kFadingQuad, {{50, 14, 0xBF807F00}, {14, 50, 0xBF807F00}}, {}, {kHalfRed}, kGreen},
    {"AlphaTestBlendOpAndMask", kMaskedTestedReverse, {}, Quad(-1, -1, 0, 1, kHalfWhite) + Quad(0, -1, 1, 1, 0xC0204080), {{16, 32, 0xFF408020}, {48, 32, 0x6E405020}}, {}, {}, 0xFF408020},
    {"LightingWithoutLightsKeepsVertexAlpha", {D3DRS_LIGHTING, TRUE}, {}, Quad(-1, -1, 1, 1, 0x80FF00FF), {{32, 32, 0x80000000}}, {}, {}, kWhite},
    {"WorldAppliesBeforeView", {}, {}, Quad(-0.1f, -0.1f, 0.1f, 0.1f, kRed), {{40, 32, kRed}}, {{kRed, 4 * 4}}, {}, kBlack, WorldThenView},
    // Direct3D clips z below 0, which GL's default [-1, 1] range would keep.
    {"DepthBeforeTheNearPlaneIsClipped", {}, {}, Facing(0.9f), {{32, 32, kBlack}}, {}, {}, kBlack, Perspective},
    {"DepthJustPastTheNearPlaneIsDrawn", {}, {}, Facing(1.01f), {{32, 32, kRed}}, {}, {}, kBlack, Perspective},
    {"PointSizeIsClampedToTheMaximum", {D3DRS_POINTSIZE_MAX, F(10)}, {}, Point(0, 0, 0.5f, 20), {}, {{kRed, 10 * 10}}},
    {"DefaultPointSizeMaximumIs64", {}, {}, Point(0, 0, 0.5f, 100), {}, {{kRed, 64 * 64}}},
    {"PointSizeIsRaisedToTheMinimum", {D3DRS_POINTSIZE_MIN, F(4)}, {}, Point(0, 0, 0.5f, 1), {}, {{kRed, 4 * 4}}},
    {"PointOfSizeZeroIsNotDrawn", {D3DRS_POINTSIZE_MIN, F(0)}, {}, Point(0, 0, 0.5f, 0), {}, {{kRed, 0}}},
    {"PointWithoutSizeTakesTheState", {D3DRS_POINTSIZE, F(6)}, {}, kGreenDot, {}, {{kGreen, 6 * 6}}},
    {"DefaultPointSizeIsOne", {}, {}, kGreenDot, {}, {{kGreen, 1}}},
    // Scaled sides are 64 px high x size / sqrt(A + B d + C d^2) at eye distance d: 16 px here.
    {"DefaultScaleIsConstant", {D3DRS_POINTSCALEENABLE, TRUE}, {}, Point(0, 0, 4, 0.25f), {}, {{kRed, 16 * 16}}, {}, kBlack, Perspective},
    {"ScaleTakesAllThreeTerms", {D3DRS_POINTSCALEENABLE, TRUE, D3DRS_POINTSCALE_A, F(4), D3DRS_POINTSCALE_B, F(1), D3DRS_POINTSCALE_C, F(0.5f)}, {}, Point(0, 0, 4, 1), {}, {{kRed, 16 * 16}}, {}, kBlack, Perspective},
    {"ScaleIsByDistanceNotDepth", {D3DRS_POINTSCALEENABLE, TRUE, D3DRS_POINTSCALE_A, 0, D3DRS_POINTSCALE_C, F(1)}, {}, Point(3, 0, 4, 1.25f), {}, {{kRed, 16 * 16}}, {}, kBlack, Perspective},
    {"PointWithoutSpritesTakesOneTexel", {}, {}, Point(0, 0, 0.5f, 16, kWhite), {}, {{kRed, 16 * 16}}, kCorners},
    {"SpriteTextureFromItsTopLeftCorner", {D3DRS_POINTSPRITEENABLE, TRUE}, {}, Point(0, 0, 0.5f, 16, kWhite), CornersAt(26, 37), {}, kCorners},
};
// clang-format on

class GlShotTest : public GlDeviceTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(GlShotTest, DrawsItsPicture) {
  const Shot& shot = GetParam();
  SetStates(shot.states);
  SetStates(shot.stage0, true);
  if (shot.transform != nullptr) shot.transform(device_);
  ClearTo(shot.clear);
  if (!shot.texels.empty()) MakeTexture(UINT(std::sqrt(double(shot.texels.size()))), shot.texels);
  Draw(shot.mesh);
  Read();
  for (const Probe& p : shot.probes)
    EXPECT_TRUE(PixelNear(Pixel(p.x, p.y), p.colour, p.tolerance)) << p.x << ", " << p.y;
  for (const auto& [colour, pixels] : shot.counts)
    EXPECT_EQ(Count(colour), pixels) << std::hex << colour;
}

INSTANTIATE_TEST_SUITE_P(Shots, GlShotTest, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.name); });

// The viewport places clip space in its rectangle, and Clear keeps to it.
TEST_F(GlDeviceTest, ClearIgnoresTheWriteMasksAndKeepsToTheViewportAndRectangles) {
  SetStates({D3DRS_COLORWRITEENABLE, 0, D3DRS_ZWRITEENABLE, FALSE});
  Draw(Quad(-1, -1, 1, 1, kRed, 0.1f));  // colour writes are off: no change
  const D3DVIEWPORT9 bottom_right{32, 32, 32, 32, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&bottom_right), S_OK);
  for (const D3DVIEWPORT9& outside :  // the target, or depths in [0, 1]
       {D3DVIEWPORT9{16, 0, 64, 64, 0.0f, 1.0f}, D3DVIEWPORT9{0, 0, 64, 64, 0.0f, std::nanf("")}})
    EXPECT_EQ(device_->SetViewport(&outside), D3DERR_INVALIDCALL);
  ClearTo(kBlue, 0.5f);
  const D3DRECT top_left_of_it{0, 0, 48, 48};
  ASSERT_EQ(device_->Clear(1, &top_left_of_it, D3DCLEAR_TARGET, kGreen, 1.0f, 0), S_OK);
  // The depth cleared to 0.5 in spite of the mask: only what is nearer passes LESSEQUAL.
  SetStates({D3DRS_COLORWRITEENABLE, 0xF});
  Draw(Quad(-1, -1, 0, 1, kRed, 0.6f) + Quad(0, -1, 1, 1, kWhite, 0.4f));
  Read();
  EXPECT_EQ(Count(kBlack), int(kSize * kSize) - 32 * 32);
  EXPECT_EQ(Count(kGreen), 16 * 16);
  EXPECT_EQ(Count(kBlue), 16 * 16);
  EXPECT_EQ(Count(kWhite), 16 * 32);  // the right half of the viewport
}

}  // namespace
