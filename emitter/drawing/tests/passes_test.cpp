// The two render passes: the draw, the texture it draws with and the states each leaves behind.
#include <algorithm>
#include <vector>

#include "emitter/tests/emitter_fixture.h"

namespace {

enum class Textures {
  None,          // neither texture linked
  ParticleOnly,  // "Particle Texture" only: no composite
  Composite,     // both linked and the composite built
  CompositeLost  // both linked, but the composite could not be created
};

std::uint32_t Grey(UINT, UINT) {
  return 0xFF808080;
}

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
    SCOPED_TRACE(testing::Message()
                 << c.Points << c.Fading << static_cast<int>(c.Setup) << c.Channel);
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

// The frame call takes the host's device channel when the emitter was made before it.
TEST_F(RenderPassTest, AFrameTakesADeviceChannelMadeAfterTheEmitter) {
  deviceChannel.reset();
  emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
  ASSERT_EQ(emitter->DeviceChannel, nullptr);
  deviceChannel = std::make_unique<Tev_DX8_DeviceChannel>(device);
  emitter->CallChannel();
  EXPECT_EQ(emitter->DeviceChannel, deviceChannel.get());
}

}  // namespace
