// GlDevice drawing with the caller's context: the same pixels as on a context of its own whatever
// state the caller left in GL, the caller's state as it was after every call, and a clear refusal
// without a current context. And a context kept from a device that has gone, which the next device
// of its size draws with as on a new one whatever state the last one left.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/gl/gl_api.h"
#include "platform/devices/gl/gl_context.h"
#include "platform/devices/gl/tests/gl_test_device.h"

namespace {

// GL state by query, each as floats: what the caller would find changed.
using Snapshot = std::map<GLenum, std::vector<float>>;

// clang-format off
constexpr std::pair<GLenum, int> kQueries[] = {  // and how many values each gives
    {GL_CURRENT_PROGRAM, 1}, {GL_VERTEX_ARRAY_BINDING, 1}, {GL_ARRAY_BUFFER_BINDING, 1},
    {GL_PIXEL_UNPACK_BUFFER_BINDING, 1}, {GL_TEXTURE_BINDING_2D, 1}, {GL_SAMPLER_BINDING, 1},
    {GL_VIEWPORT, 4}, {GL_SCISSOR_BOX, 4}, {GL_BLEND_SRC_RGB, 1}, {GL_DEPTH_FUNC, 1},
    {GL_DEPTH_WRITEMASK, 1}, {GL_COLOR_WRITEMASK, 4}, {GL_CULL_FACE_MODE, 1}, {GL_FRONT_FACE, 1},
    {GL_CLIP_ORIGIN, 1}, {GL_PROVOKING_VERTEX, 1}, {GL_POINT_SPRITE_COORD_ORIGIN, 1},
    {GL_MATRIX_MODE, 1}, {GL_MODELVIEW_MATRIX, 16}, {GL_PROJECTION_MATRIX, 16},
    {GL_TEXTURE_MATRIX, 16}, {GL_CURRENT_COLOR, 4}, {GL_UNPACK_ROW_LENGTH, 1},
    {GL_UNPACK_ALIGNMENT, 1}, {GL_RED_SCALE, 1}, {GL_STENCIL_FUNC, 1}};
constexpr GLenum kCapabilities[] = {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST,
    GL_STENCIL_TEST, GL_FOG, GL_LIGHTING, GL_LIGHT0, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_DITHER,
    GL_PROGRAM_POINT_SIZE, GL_POINT_SPRITE, GL_COLOR_LOGIC_OP, GL_VERTEX_ARRAY, GL_COLOR_ARRAY};
// clang-format on
constexpr GLenum kEnabled = 0x1000000;

// Texture state is read on unit 0 (and unit 1 for its enable), the caller's unit put back after;
// capabilities are keyed with a bit no GL name uses, apart from the queries.
Snapshot Take() {
  Snapshot snapshot;
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0);
  for (const auto& [name, count] : kQueries) {
    std::vector<float> values(16, 0.0f);
    glGetFloatv(name, values.data());
    values.resize(static_cast<std::size_t>(count));
    snapshot[name] = values;
  }
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &snapshot[GL_TEXTURE_ENV_MODE].emplace_back());
  for (GLenum capability : kCapabilities)
    snapshot[kEnabled | capability] = {float(glIsEnabled(capability))};
  glActiveTexture(GL_TEXTURE1);
  snapshot[GL_TEXTURE1] = {float(glIsEnabled(GL_TEXTURE_2D))};
  snapshot[GL_ACTIVE_TEXTURE] = {float(active)};
  glActiveTexture(static_cast<GLenum>(active));
  return snapshot;
}

// A caller that leaves everything it can in the way: each of these would change the device's
// picture (or its uploads and read-back) if it were left in force.
void LeaveHostileState() {
  const char* source = "void main() { gl_Position = vec4(0.0); }";
  glUseProgram(glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &source));
  GLuint names[3];
  glGenVertexArrays(1, names);
  glBindVertexArray(names[0]);
  glGenBuffers(2, names + 1);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, names[1]);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, names[2]);
  GLuint sampler = 0, texture = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindSampler(0, sampler);
  glActiveTexture(GL_TEXTURE1);
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, 1, 1);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  glScalef(3.0f, 3.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glScalef(0.5f, 0.25f, 1.0f);
  glActiveTexture(GL_TEXTURE2);
  for (GLenum capability : {GL_FOG, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_LIGHT0, GL_COLOR_LOGIC_OP})
    glEnable(capability);
  glStencilFunc(GL_NEVER, 0, 0xFF);
  glLogicOp(GL_CLEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  glPixelTransferf(GL_RED_SCALE, 0.0f);
  glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glProvokingVertex(GL_LAST_VERTEX_CONVENTION);
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
}

class CallerContextTest : public GlDeviceTest {
 protected:
  // Blending, a texture, point sprites, Clear and read-back, each through the device.
  std::vector<std::uint32_t> Shot() {
    SetStates({D3DRS_LIGHTING, FALSE, D3DRS_ALPHABLENDENABLE, TRUE, D3DRS_SRCBLEND,
               D3DBLEND_SRCALPHA, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA});
    ClearTo(kBlue);
    EXPECT_EQ(device_->BeginScene(), S_OK);
    MakeTexture(2, {kRed, 0x80FFFFFF, kGreen, kWhite});
    Draw(TexturedQuad(0xC0FFFFFF, kWhite));
    SetStates({D3DRS_POINTSPRITEENABLE, TRUE});
    Draw(Point(0.5f, -0.5f, 0.5f, 9.0f, kWhite));
    EXPECT_EQ(device_->EndScene(), S_OK);
    Read();
    return pixels_;
  }
  void ReleaseDevice() {
    for (IUnknown* object : owned_) object->Release();
    owned_.clear();
    EXPECT_EQ(device_->LiveObjectCount(), 0);
    device_->Release();
    device_ = nullptr;
  }
};

TEST_F(CallerContextTest, DrawsAsOnItsOwnAndLeavesTheCallersStateAsItWas) {
  const std::vector<std::uint32_t> own = Shot();
  ReleaseDevice();
  std::string error;
  // The caller's context, current, with its framebuffer bound.
  std::shared_ptr<GlContext> callers = GlContext::Create(kSize, kSize, &error);
  ASSERT_NE(callers, nullptr) << error;
  LeaveHostileState();
  const Snapshot before = Take();
  device_ = GlDevice::CreateInCurrentContext(kSize, kSize, &error);
  ASSERT_NE(device_, nullptr) << error;
  EXPECT_EQ(device_->Platform(), "the caller's context");
  EXPECT_EQ(Take(), before) << "after the device was made";
  EXPECT_EQ(Shot(), own);
  EXPECT_EQ(Take(), before) << "after drawing";
  ReleaseDevice();
  EXPECT_EQ(Take(), before) << "after the device went";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  callers.reset();  // nothing current any more
  EXPECT_EQ(GlDevice::CreateInCurrentContext(kSize, kSize, &error), nullptr);
  EXPECT_EQ(error, "GlDevice: no OpenGL context is current on this thread");
}

// The next device of the size takes the context: the same pictures, though the last user left
// everything in the way.
TEST_F(CallerContextTest, AKeptContextDrawsAsANewOne) {
  const std::vector<std::uint32_t> first = Shot();
  GLuint marker = 0;
  glCreateSamplers(1, &marker);  // the device makes no samplers: only this context knows it
  LeaveHostileState();
  ReleaseDevice();
  std::string error;
  device_ = GlDevice::Create(kSize, kSize, &error);
  ASSERT_NE(device_, nullptr) << error;
  EXPECT_TRUE(glIsSampler(marker)) << "a new context, not the kept one";
  SetStates({D3DRS_LIGHTING, FALSE});
  ClearTo(kBlack);
  EXPECT_EQ(Shot(), first);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
