// The emitter as a plug-in and as a channel: its loading and type, copies and destruction, and the
// conversions every link reading uses.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "emitter/link_reading.h"
#include "emitter/simulation/envelope_sampling.h"
#include "emitter/tests/emitter_fixture.h"
#include "host/plugin_loader.h"
#include "host/type_guids.h"

namespace {

// The loader loads it with the channel types it declares as dependencies; its type is an
// object-data type, so that another emitter may serve as a mesh.
TEST(EmitterPlugin, LoadsWithItsDependencies) {
  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current(&context);
  PluginLoader loader;
  std::string error;
  ASSERT_TRUE(loader.LoadType(kAdvancedParticleEmitterGuid, &error)) << error;
  for (GUID type : {kAttractorGuid, kEnvelopeStorageGuid, kSmokeSettingsGuid,
                    kMultiCollisionManagerGuid, kDeviceChannelGuid})
    EXPECT_NE(loader.GetTypeRecord(type), nullptr) << FormatGuid(type);
  EXPECT_EQ(loader.GetTypeRecord(kAdvancedParticleEmitterGuid)->BaseTypeGuid, kObjectDataGuid);
}

// Drawing resources as an initialization gives them, without running one.
void GiveDrawingResources(Tev_AdvancedParticleEmitter& e, IDirect3DDevice9* device) {
  e.ParticleCount = 4;
  e.Particles.assign(4, Particle{});
  e.Particles[2].Active = true;
  e.LocalVertices = new LocalVertex[16]();
  e.PointSpriteVertices = new PointSpriteVertex[4]();
  ASSERT_TRUE(
      SUCCEEDED(device->CreateVertexBuffer(80, D3DUSAGE_WRITEONLY, kPointSpriteFvf, D3DPOOL_DEFAULT,
                                           &e.PointSpriteVertexBuffer, nullptr)));
  ASSERT_TRUE(SUCCEEDED(D3DXCreateTexture(device, 4, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          &e.CompositeTexture)));
  e.HasCompositeTexture = e.Initialized = true;
}

// A copy, or an emitter assigned to, takes the pool, the members and the links but no drawing
// resource; the one assigned to gives back its own. (What each gives back when it goes is the
// hostile host's teardown check, under the sanitizers.)
TEST_F(EmitterTest, CopiesTakeThePoolAndTheLinksButNoDrawingResource) {
  Qen_ValueChannel count(4.0f);
  Tev_AdvancedParticleEmitter source;
  GiveDrawingResources(source, device);
  source.BirthsPerSecond = 12.5f;
  ASSERT_TRUE(source.SetChild(kLinkParticleCount, &count));
  Tev_AdvancedParticleEmitter copy(source);
  Tev_AdvancedParticleEmitter assigned;
  GiveDrawingResources(assigned, device);
  assigned = source;
  EXPECT_EQ(device->LiveObjectCount(), 2);
  for (Tev_AdvancedParticleEmitter* e : {&copy, &assigned}) {
    EXPECT_TRUE(!e->LocalVertices && !e->PointSpriteVertices && !e->PointSpriteVertexBuffer &&
                !e->CompositeTexture && !e->Initialized);
    EXPECT_EQ(e->BirthsPerSecond, 12.5f);
    ASSERT_EQ(e->Particles.size(), 4u);
    EXPECT_TRUE(e->Particles[2].Active);
    EXPECT_NE(e->Particles.data(), source.Particles.data());
    EXPECT_EQ(e->GetChild(kLinkParticleCount), &count);
  }
  copy.Particles[2].Active = false;
  EXPECT_TRUE(source.Particles[2].Active);
  assigned = assigned;
  EXPECT_EQ(assigned.Particles.size(), 4u);
}

// An emitter made before the host's device channel takes it at its first call, and draws on it.
TEST_F(EmitterTest, TakesADeviceChannelMadeAfterIt) {
  emitter.reset();
  deviceChannel.reset();
  emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
  deviceChannel = std::make_unique<Tev_DX8_DeviceChannel>(device);
  LinkBasics(4.0f, 50.0f, 10.0f);
  Start();
  RunFrame(100.0);
  EXPECT_EQ(emitter->DeviceChannel, deviceChannel.get());
  const Calls calls = TakeCalls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.starts_with("Draw"); }));
}

// Float to int truncates toward zero and saturates; a colour byte is that capped at 255 (no lower
// bound), and the branch-free colour byte its low eight bits; yes is strictly above 0.
TEST(LinkReading, ConversionsTruncateSaturateAndCap) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // clang-format off
  const struct { float In; std::int32_t Truncated, Color; } cases[] = {
      {0.0f, 0, 0}, {-0.0f, 0, 0}, {0.001f, 0, 0}, {0.7f, 0, 0}, {-3.9f, -3, -3},
      {127.9f, 127, 127}, {254.9f, 254, 254}, {255.5f, 255, 255}, {256.0f, 256, 255},
      {300.0f, 300, 255}, {-1.0f, -1, -1}, {-255.5f, -255, -255}, {1e30f, kMax, 255},
      {-3e9f, kMin, kMin}, {2147483520.0f, 2147483520, 255}, {2147483648.0f, kMax, 255},
      {-2147483648.0f, kMin, kMin}, {kInf, kMax, 255}, {-kInf, kMin, kMin}, {std::nanf(""), 0, 0}};
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(TruncateToInt(c.In), c.Truncated);
    EXPECT_EQ(ColorComponent(c.In), c.Color);
    EXPECT_EQ(sim::ColorLowByte(c.In), static_cast<std::uint32_t>(c.Color) & 255u);
    EXPECT_EQ(IsYes(c.In), c.In > 0.0f);
  }
}

}  // namespace
