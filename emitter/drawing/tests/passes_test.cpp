// The two render passes, call by call, the base operations the emitter switches off, and the
// drawing as the host drives it: switching paths and sizes leaves nothing of an earlier build.
#include <vector>

#include "emitter/tests/emitter_fixture.h"

namespace {

constexpr DWORD kOne = 0x3F800000;  // 1.0f as a state's bit pattern

enum class Textures {
  None,          // neither texture linked
  ParticleOnly,  // "Particle Texture" only: no composite
  Composite,     // both linked and the composite built
  CompositeLost  // both linked, but the composite could not be created
};

std::uint32_t Grey(UINT, UINT) {
  return 0xFF808080;
}

void Append(Calls& to, const Calls& from) {
  to.insert(to.end(), from.begin(), from.end());
}

class RenderPassTest : public EmitterTest {
 protected:
  // Two live particles on either path, textures as asked, blending set to be told from the
  // pass's own states. Answers what the draw logs on its own.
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
      particle_ = &LinkTexture(kLinkParticleTexture, *device, 4, 4, Grey);
    if (textures == Textures::Composite || textures == Textures::CompositeLost) {
      LinkTexture(kLinkAttachedTexture, *device, 4, 4, Grey);
      if (textures == Textures::CompositeLost) device->FailNextCreateTexture();
      emitter->BuildCompositeTexture();
    }
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    TakeCalls();
    points ? emitter->StreamPointSprites() : emitter->StreamVertexData();
    debugMessages.clear();
    return TakeCalls();
  }
  Qen_TextureChannel* particle_ = nullptr;
};

TEST_F(RenderPassTest, EachPassMakesExactlyItsCallsInOrder) {
  const struct {
    bool Points, Fading;
    Textures Setup;
  } cases[] = {{false, false, Textures::None},     {false, false, Textures::Composite},
               {false, true, Textures::None},      {false, true, Textures::ParticleOnly},
               {false, true, Textures::Composite}, {false, true, Textures::CompositeLost},
               {true, false, Textures::Composite}, {true, true, Textures::ParticleOnly},
               {true, true, Textures::Composite}};
  for (const auto& c : cases) {
    emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
    const Calls draw = SetUpPass(c.Points, c.Setup);
    emitter->Tev_DX8_ObjectDataChannel::DoCustomPreRenderStates();
    const Calls base_states = TakeCalls();
    emitter->UseVertexAlphaFading = c.Fading;

    Calls expected;
    if (c.Points)
      Append(expected, {Call("SetRenderState", {D3DRS_POINTSPRITEENABLE, TRUE}),
                        Call("SetRenderState", {D3DRS_POINTSCALEENABLE, TRUE}),
                        Call("SetRenderState", {D3DRS_POINTSIZE_MIN, 0}),
                        Call("SetRenderState", {D3DRS_POINTSCALE_A, kOne}),
                        Call("SetRenderState", {D3DRS_POINTSCALE_B, kOne}),
                        Call("SetRenderState", {D3DRS_POINTSCALE_C, kOne})});
    // Fading off never binds the composite; a lost composite falls back to "Particle Texture".
    const Calls particle_texture =
        c.Setup == Textures::None ? Calls{}
                                  : Calls{Call("SetTexture", {0, IdOf(particle_->GetTexture())})};
    if (!c.Fading) {
      Append(expected, base_states);
      Append(expected, particle_texture);
      Append(expected, draw);
    } else {
      Append(expected,
             {Call("GetRenderState", {D3DRS_SRCBLEND}), Call("GetRenderState", {D3DRS_DESTBLEND}),
              Call("GetRenderState", {D3DRS_ALPHABLENDENABLE})});
      Append(expected, c.Setup == Textures::Composite
                           ? Calls{Call("SetTexture", {0, IdOf(emitter->CompositeTexture)})}
                           : particle_texture);
      Append(expected, {Call("SetRenderState", {D3DRS_ALPHABLENDENABLE, TRUE}),
                        Call("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}),
                        Call("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}),
                        Call("SetTextureStageState", {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}),
                        Call("SetTextureStageState", {0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE}),
                        Call("SetTextureStageState", {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE})});
      Append(expected, draw);
      expected.push_back(Call("SetRenderState", {D3DRS_ZENABLE, D3DZB_TRUE}));
      if (!c.Points) expected.push_back(Call("SetRenderState", {D3DRS_ZWRITEENABLE, TRUE}));
      Append(expected, {Call("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_ONE}),
                        Call("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_ZERO}),
                        Call("SetRenderState", {D3DRS_ALPHABLENDENABLE, FALSE})});
    }
    if (c.Points)
      Append(expected, {Call("SetRenderState", {D3DRS_POINTSPRITEENABLE, FALSE}),
                        Call("SetRenderState", {D3DRS_POINTSCALEENABLE, FALSE})});
    c.Points ? emitter->RenderPointSprites() : emitter->RenderSprites();
    EXPECT_EQ(TakeCalls(), expected) << c.Points << c.Fading << static_cast<int>(c.Setup);
    EXPECT_TRUE(debugMessages.empty());
  }
}

TEST_F(RenderPassTest, SwitchedOffBaseOperationsTouchNothing) {
  SetUpPass(false, Textures::None);
  Tev_DX8_ObjectDataChannel& base = (*emitter);
  base.DoCustomPreRenderStates();
  base.SetTextureTransform(0, 1);
  base.StreamTextureMatrices();
  EXPECT_TRUE(TakeCalls().empty());
}

// An emitter without a device channel of its own (made before the host had one): the quad pass
// without fading still draws, since the base finds the device when it draws; the fading pass
// needs the emitter's channel for its states and stays out.
TEST_F(RenderPassTest, WithoutItsDeviceChannelOnlyTheFadingQuadPassStaysOut) {
  const Calls draw = SetUpPass(false, Textures::None);
  emitter->Tev_DX8_ObjectDataChannel::DoCustomPreRenderStates();
  Calls expected = TakeCalls();
  Append(expected, draw);
  emitter->DeviceChannel = nullptr;
  emitter->UseVertexAlphaFading = false;
  emitter->RenderSprites();
  EXPECT_EQ(TakeCalls(), expected);
  emitter->UseVertexAlphaFading = true;
  emitter->RenderSprites();
  EXPECT_TRUE(TakeCalls().empty());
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

std::uint32_t White(UINT, UINT) {
  return 0xFFFFFFFF;
}

TEST_F(RenderPassTest, RebuildsLeaveNoDeviceObjectsBehind) {
  Qen_ValueChannel count(2.0f), hardware(0.0f);
  ASSERT_TRUE(emitter->SetChild(kLinkParticleCount, &count));
  ASSERT_TRUE(emitter->SetChild(kLinkHardwareParticles, &hardware));
  LinkTexture(kLinkParticleTexture, *device, 4, 4, White);
  LinkTexture(kLinkAttachedTexture, *device, 4, 4, White);
  const auto frame = [this] {
    context.AdvanceFrame();
    emitter->CallChannel();
  };
  frame();
  frame();
  const int live = device->LiveObjectCount();
  for (float h : {1.0f, 0.0f, 1.0f, 0.0f}) {
    hardware.SetValue(h);
    count.SetValue(h + 2.0f);
    for (int call = 0; call < 3; ++call) frame();  // notices, rebuilds, draws
  }
  EXPECT_EQ(device->LiveObjectCount(), live);
  EXPECT_EQ(emitter->GetVertexCount(), 8);
  emitter.reset();  // before the links it holds
}

}  // namespace
