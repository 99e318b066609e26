// What the drawing hands to the device: the quad mesh declared to the object-data base, the
// point-sprite buffer, and the two render passes with the texture each draws with and the states
// each leaves behind.
#include <algorithm>
#include <cstring>
#include <vector>

#include "emitter/tests/emitter_fixture.h"

namespace {

class VertexHandoffTest : public EmitterTest {
 protected:
  // Initialization's quad-path sequence for `count` live particles in a row.
  void DeclareQuads(int count) {
    std::vector<Particle> pool;
    for (int i = 0; i < count; ++i)
      pool.push_back(LiveParticle({float(i), 0, 0}, {float(i), 0, 1}, 1.0f, 0xFF000000u | i));
    SetPool(std::move(pool));
    emitter->InitializeLocalVertexBuffer();
    emitter->UpdateLocalVertexBuffer();
    emitter->InitializeBaseClassBuffers();
  }
  std::vector<BYTE> LocalBytes() {
    const auto* first = reinterpret_cast<const BYTE*>(emitter->LocalVertices);
    return {first, first + emitter->ParticleCount * 4 * sizeof(LocalVertex)};
  }
};

// The last quad of each pool is declared as its four vertices and six indices; counted in 32 bits
// the declaration never wraps, and the index buffer widens once vertex numbers need more than 16
// bits. The base's buffer holds the quads in the same layout.
TEST_F(VertexHandoffTest, EachQuadIsDeclaredAsFourVerticesAndSixIndices) {
  for (const auto& [count, format] :
       {std::pair{1, D3DFMT_INDEX16}, {10922, D3DFMT_INDEX16}, {16385, D3DFMT_INDEX32}}) {
    DeclareQuads(count);
    Tev_AdvancedParticleEmitter& e = (*emitter);
    ASSERT_EQ(e.GetVertexCount(), 4 * count);
    ASSERT_EQ(e.GetIndexCount(), 6 * count);
    const int last = 4 * (count - 1);
    const DWORD corners[] = {0, 1, 2, 2, 3, 0};
    for (DWORD k = 0; k < 6; ++k)
      EXPECT_EQ(e.GetIndexes(6 * DWORD(count - 1) + k), DWORD(last) + corners[k]) << count;
    for (int v = last; v < last + 4; ++v) {
      EXPECT_EQ(e.GetVertexPosition(v), e.LocalVertices[v].Position);
      EXPECT_EQ(e.GetVertexNormals(v), e.LocalVertices[v].Normal);
      EXPECT_EQ(e.GetVertexTUV(0, v), D3DXVECTOR2(e.LocalVertices[v].Tu, e.LocalVertices[v].Tv));
      EXPECT_EQ(e.GetVertexColor(v), e.LocalVertices[v].Color);
    }
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_TRUE(SUCCEEDED(e.GetIndexBuffer()->GetDesc(&desc)));
    EXPECT_EQ(desc.Format, format) << count;
    EXPECT_EQ(BufferBytes(e.VertexBuffer), LocalBytes());
  }
}

using PointSpritesTest = EmitterTest;

// Every slot is written; a dead one keeps its place with size 0, a never-born one is all zero;
// all are drawn.
TEST_F(PointSpritesTest, EverySlotBecomesOnePointOfTheBuffer) {
  Particle dead = LiveParticle({4, 5, 6}, {0, 0, 0}, 3.0f, 0xFF00FF00);
  dead.Active = false;
  SetPool({LiveParticle({1, 2, 3}, {0, 0, 0}, 4.0f, 0x80FF0000), dead, Particle{}});
  emitter->InitializePointSpriteVertexBuffer();
  emitter->UpdatePointSpriteVertexBuffer();
  const PointSpriteVertex expected[] = {
      {{1, 2, 3}, 4.0f, 0x80FF0000}, {{4, 5, 6}, 0.0f, 0xFF00FF00}, {{0, 0, 0}, 0.0f, 0}};
  const std::vector<BYTE> bytes = BufferBytes(emitter->PointSpriteVertexBuffer);
  ASSERT_EQ(bytes.size(), sizeof(expected));
  EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
  emitter->StreamPointSprites();
  EXPECT_EQ(device->BoundStream(), emitter->PointSpriteVertexBuffer);
  EXPECT_EQ(device->BoundStreamStride(), 20u);
  EXPECT_EQ(device->BoundFvf(), DWORD{D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE});
  EXPECT_EQ(TakeCalls().back(), "DrawPrimitive(1, 0, 3)");  // a point list of every slot
  EXPECT_TRUE(debugMessages.empty());
}

enum class Textures {
  None,          // neither texture linked
  ParticleOnly,  // "Particle Texture" only: no composite
  Composite,     // both linked and the composite built
  CompositeLost  // both linked, but the composite could not be created
};

constexpr auto Grey = [](UINT, UINT) { return 0xFF808080u; };

class RenderPassTest : public EmitterTest {
 protected:
  // Two live particles on either path, textures as asked, and states set to be told from those
  // the pass sets. Answers what the draw logs on its own.
  Calls SetUpPass(bool points, Textures textures) {
    SetPool({LiveParticle({0, 0, 0}, {0, 0, 1}, 1.0f, ~0u),
             LiveParticle({1, 0, 0}, {1, 0, 1}, 1.0f, ~0u)});
    emitter->HardwareParticles = points;
    if (points) {
      emitter->InitializePointSpriteVertexBuffer();
    } else {
      emitter->InitializeLocalVertexBuffer();
      emitter->InitializeBaseClassBuffers();
    }
    if (textures != Textures::None)
      particle_ = LinkTexture(kLinkParticleTexture, *device, 4, 4, Grey).GetTexture();
    if (textures == Textures::Composite || textures == Textures::CompositeLost) {
      LinkTexture(kLinkAttachedTexture, *device, 4, 4, Grey);
      if (textures == Textures::CompositeLost) device->FailNextCreateTexture();
      emitter->BuildCompositeTexture();
    }
    for (const auto& [state, value] : kBlend) device->SetRenderState(state, value);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTexture(0, nullptr);
    TakeCalls();
    points ? emitter->StreamPointSprites() : emitter->StreamVertexData();
    debugMessages.clear();
    return TakeCalls();
  }
  // The blend states a fading pass changes and puts back, as they stand before it.
  static constexpr std::pair<D3DRENDERSTATETYPE, DWORD> kBlend[] = {
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_ALPHABLENDENABLE, FALSE}};
  IDirect3DTexture9* particle_ = nullptr;
};

// Fading off: the base's own states (lighting off), "Particle Texture", the draw, nothing else.
// Fading on: the composite (or, lost or never asked for, "Particle Texture"), the fading stage
// states, the depth test afterwards (and depth writes on the quad path only), the blend states put
// back. The point path switches its sprites off again. Without its own device channel only the
// quad pass without fading still draws: the base finds the device when it draws.
TEST_F(RenderPassTest, EachPassDrawsWithItsTextureAndLeavesItsStates) {
  // clang-format off
  const struct { bool Points, Fading; Textures Setup; bool Channel; } cases[] = {
      {false, false, Textures::None, true},      {false, false, Textures::Composite, true},
      {false, true, Textures::None, true},       {false, true, Textures::ParticleOnly, true},
      {false, true, Textures::Composite, true},  {false, true, Textures::CompositeLost, true},
      {true, false, Textures::Composite, true},  {true, true, Textures::ParticleOnly, true},
      {true, true, Textures::Composite, true},   {false, false, Textures::None, false},
      {false, true, Textures::None, false},      {true, false, Textures::None, false}};
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);  // the row
    emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
    particle_ = nullptr;
    const Calls draw = SetUpPass(c.Points, c.Setup);
    emitter->UseVertexAlphaFading = c.Fading;
    if (!c.Channel) emitter->DeviceChannel = nullptr;
    c.Points ? emitter->RenderPointSprites() : emitter->RenderSprites();
    const Calls calls = TakeCalls();
    EXPECT_TRUE(debugMessages.empty());
    if (!c.Channel && (c.Fading || c.Points)) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_NE(std::search(calls.begin(), calls.end(), draw.begin(), draw.end()), calls.end());
    EXPECT_EQ(device->BoundTexture(0),
              c.Fading && c.Setup == Textures::Composite ? emitter->CompositeTexture : particle_);
    EXPECT_EQ(device->RenderState(D3DRS_LIGHTING), c.Fading ? TRUE : FALSE);
    EXPECT_EQ(device->TextureStageState(0, D3DTSS_ALPHAOP),
              c.Fading ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    EXPECT_EQ(device->RenderState(D3DRS_ZENABLE), c.Fading ? D3DZB_TRUE : D3DZB_FALSE);
    EXPECT_EQ(device->RenderState(D3DRS_ZWRITEENABLE), c.Fading && !c.Points ? TRUE : FALSE);
    for (const auto& [state, value] : kBlend) EXPECT_EQ(device->RenderState(state), value);
    EXPECT_EQ(device->RenderState(D3DRS_POINTSPRITEENABLE), FALSE);
    EXPECT_EQ(device->RenderState(D3DRS_POINTSCALEENABLE), FALSE);
  }
}

}  // namespace
