// An emitter in a host: the invariant checks each notice the fault they stand for, and direct
// host calls and far segments are answered soundly.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "channels/collision/multi_collision_manager.h"
#include "channels/envelope/envelope_storage.h"
#include "channels/object_data/object_data_channel.h"
#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "fuzz/invariants.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "platform/devices/memory/memory_device.h"

namespace {

using apefuzz::CheckEmitter;
using Emitter = Tev_AdvancedParticleEmitter;

// Replaces an emitter's vertex array with one of `count` records (none for 0).
template <typename Vertex>
void Replace(Vertex*& array, std::size_t count) {
  delete[] array;
  array = count == 0 ? nullptr : new Vertex[count]();
}

class HostedEmitter : public testing::Test {
 protected:
  HostedEmitter() : device(MemoryDevice::Create()), deviceChannel(device) {}
  ~HostedEmitter() override { device->Release(); }  // the device channel holds it until the end
  template <typename Channel>
  Channel* Link(int link, std::unique_ptr<Channel> channel) {
    EXPECT_TRUE(emitter->SetChild(link, channel.get()));
    channels.push_back(std::move(channel));
    return static_cast<Channel*>(channels.back().get());
  }
  // A fresh emitter of `count` records on the quad or point-sprite path, emitting from one vertex
  // at the origin, after its first working frame (which reads the links).
  void Start(float count, bool pointSprites = false) {
    emitter = std::make_unique<Emitter>();
    Link(kLinkParticleCount, std::make_unique<Qen_ValueChannel>(count));
    Link(kLinkHardwareParticles, std::make_unique<Qen_ValueChannel>(pointSprites ? 1.0f : 0.0f));
    Link(kLinkVertexEmissions, std::make_unique<Qen_ValueChannel>(1.0f));
    Link(kLinkEmitter, std::make_unique<Tev_DX8_ObjectDataChannel>())->SetVertexCount(1);
    emitter->CallChannel();
    ASSERT_TRUE(emitter->Initialized);
    context.AdvanceFrame();
    emitter->CallChannel();
    ASSERT_TRUE(emitter->VertexEmissions);
  }

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current{&context};
  apefuzz::MessageWatch messages{context};
  MemoryDevice* device;
  Tev_DX8_DeviceChannel deviceChannel;
  std::vector<std::unique_ptr<Qen_Channel>> channels;
  std::unique_ptr<Emitter> emitter = std::make_unique<Emitter>();
};

TEST_F(HostedEmitter, InvariantChecksNoticeEachFault) {
  EXPECT_EQ(CheckEmitter(*emitter), "");  // never initialized: no arrays at all
  const struct {
    const char* Name;
    bool PointSprites;
    void (*Damage)(Emitter&);
    const char* Fault;  // what the message holds; "" for a sound emitter
  } cases[] = {
      {"sound quads", false, [](Emitter&) {}, ""},
      {"sound point sprites", true, [](Emitter&) {}, ""},
      {"pool of another size", false, [](Emitter& e) { e.Particles.pop_back(); },
       "Particles.size() is 9, ParticleCount is 10"},
      {"negative count", false, [](Emitter& e) { e.ParticleCount = -1; }, "ParticleCount is -1"},
      // One record short of what ten particles need.
      {"short quads", false, [](Emitter& e) { Replace(e.LocalVertices, 39); },
       "LocalVertices holds"},
      {"short point sprites", true, [](Emitter& e) { Replace(e.PointSpriteVertices, 9); },
       "PointSpriteVertices holds"},
      {"working emitter without its array", false, [](Emitter& e) { Replace(e.LocalVertices, 0); },
       "no LocalVertices"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(10, c.PointSprites);
    c.Damage(*emitter);
    const std::string fault = CheckEmitter(*emitter);
    if (*c.Fault == '\0')
      EXPECT_EQ(fault, "");
    else
      EXPECT_NE(fault.find(c.Fault), std::string::npos) << fault;
  }
}

TEST_F(HostedEmitter, MessagesWithoutThePrefixAreCaught) {
  context.DebugMessages("APE: fine");
  context.OverloadMessages("APE: also fine");
  EXPECT_EQ(messages.Fault(), "");
  context.OverloadMessages("Too many particles");
  context.DebugMessages("APE: later ones do not hide it");
  EXPECT_NE(messages.Fault().find("\"Too many particles\""), std::string::npos);
  EXPECT_EQ(messages.Count(), 4);
}

// A birth number from a direct call runs at most the catch-up updates of a frame's last birth, so
// that the next logic step cannot hang the host.
TEST_F(HostedEmitter, BirthNumberBeyondOneFrameIsCapped) {
  Start(4);
  const int last = Emitter::kMaximumBirthsPerFrame;
  const struct {
    int BirthIndex;
    int PendingSteps;
  } cases[] = {
      {0, 1}, {last - 1, last}, {last, last + 1}, {last + 1, last + 1}, {INT_MAX, last + 1}};
  for (const auto& c : cases) {
    emitter->Particles[0].Active = false;
    emitter->BirthParticle(c.BirthIndex);
    EXPECT_EQ(emitter->Particles[0].PendingSteps, c.PendingSteps) << c.BirthIndex;
  }
}

// The envelopes a frame held are destroyed; a direct birth before the next frame must not read
// them.
TEST_F(HostedEmitter, BirthAfterEnvelopesWentAwayReadsNone) {
  Start(4);
  auto size = std::make_unique<Tev_EnvelopeStorage>();
  size->AddKey(0.0f, 0.25f);
  auto alpha = std::make_unique<Tev_EnvelopeStorage>();
  alpha->AddKey(0.0f, 200.0f);
  ASSERT_TRUE(emitter->SetChild(kLinkSizeEnvelope, size.get()));
  ASSERT_TRUE(emitter->SetChild(kLinkVertexAlphaEnvelope, alpha.get()));
  context.AdvanceFrame();
  emitter->CallChannel();
  ASSERT_EQ(emitter->SizeEnvelope, size.get());

  size.reset();
  alpha.reset();
  emitter->BirthParticle(0);
  // Born as without envelopes: size 1, alpha 0.
  EXPECT_EQ(emitter->Particles[0].Size, 1.0f);
  EXPECT_EQ(emitter->Particles[0].Color >> 24, 0u);
  EXPECT_EQ(emitter->SizeEnvelope, nullptr);
}

// Embree refuses segments with a coordinate beyond about 1.8e18 with an assertion that would
// abort the host: such segments are searched triangle by triangle, with the answers of the search
// closer in.
TEST(CollisionManager, FarSegmentsAgainstAMeshAreAnswered) {
  Tev_DX8_ObjectDataChannel quad;
  quad.BuildQuad(2.0f, 2.0f);  // y = 0, facing +y
  Tev_MultiCollisionManager manager;
  ASSERT_EQ(manager.AddMesh(&quad), 0);
  manager.RebuildAllCollisionObjects();
  const struct {
    const char* Name;
    D3DXVECTOR3 Origin;
    D3DXVECTOR3 Ray;
    int Id;
  } cases[] = {
      {"near, down through the quad", {0.0f, 1.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, 0},
      {"far above, down through it", {0.0f, 1e20f, 0.0f}, {0.0f, -2e20f, 0.0f}, 0},
      {"far above, short of it", {0.0f, 1e20f, 0.0f}, {0.0f, -1e19f, 0.0f}, -1},
      {"near, a huge ray down", {0.0f, 1.0f, 0.0f}, {0.0f, -3e38f, 0.0f}, 0},
      {"far to the side", {3e38f, 1.0f, 0.0f}, {0.0f, -2.0f, 0.0f}, -1},
  };
  for (const auto& c : cases) {
    D3DXVECTOR3 origin = c.Origin, ray = c.Ray, point, normal;
    float cosine = 0.0f;
    EXPECT_EQ(manager.GetClosestFrontFaceCollision(&origin, &ray, &point, &normal, &cosine), c.Id)
        << c.Name;
    if (c.Id == 0) {
      EXPECT_NEAR(point.y, 0.0f, 1e-3f) << c.Name;
      EXPECT_EQ(normal, D3DXVECTOR3(0.0f, 1.0f, 0.0f)) << c.Name;
    }
  }
}

}  // namespace
