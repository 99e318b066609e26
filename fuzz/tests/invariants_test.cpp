// The invariant checks themselves: each must notice the fault it stands for.
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "fuzz/invariants.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "platform/devices/memory/memory_device.h"

namespace {

using apefuzz::CheckEmitter;
using apefuzz::MessageWatch;

// Members are built in declaration order: the context and its ScopedCurrent come first, so the
// value channels and the emitter made in this body all take this test's context, and device is set
// before deviceChannel is built from it.
class InvariantTest : public testing::Test {
 protected:
  InvariantTest() : device(MemoryDevice::Create()), deviceChannel(device) {
    emitter = std::make_unique<Tev_AdvancedParticleEmitter>();
  }
  // The emitter goes before the device reference taken by Create is released; the remaining
  // members are then destroyed in reverse order, the context last.
  ~InvariantTest() override {
    emitter.reset();
    device->Release();
  }
  // A working emitter of `count` records on the quad or point-sprite path.
  void Start(float count, bool pointSprites) {
    countLink.SetValue(count);
    hardwareLink.SetValue(pointSprites ? 1.0f : 0.0f);
    ASSERT_TRUE(emitter->SetChild(kLinkParticleCount, &countLink));
    ASSERT_TRUE(emitter->SetChild(kLinkHardwareParticles, &hardwareLink));
    // With both links set, one CallChannel is expected to build the arrays, and the assertion
    // after it stops the helper if it did not.
    emitter->CallChannel();
    ASSERT_TRUE(emitter->Initialized);
  }

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current{&context};
  MessageWatch messages{context};
  MemoryDevice* device;
  Tev_DX8_DeviceChannel deviceChannel;
  Qen_ValueChannel countLink;
  Qen_ValueChannel hardwareLink;
  std::unique_ptr<Tev_AdvancedParticleEmitter> emitter;
};

TEST_F(InvariantTest, SoundEmittersPass) {
  EXPECT_EQ(CheckEmitter(*emitter), "");  // never initialized: no arrays at all
  Start(10, false);
  EXPECT_EQ(CheckEmitter(*emitter), "");
  // Clearing the flag lets the second Start initialize again, now with 7 records on the
  // point-sprite path, and the check must still pass.
  emitter->Initialized = false;
  Start(7, true);
  EXPECT_EQ(CheckEmitter(*emitter), "");
}

TEST_F(InvariantTest, PoolOfAnotherSizeIsCaught) {
  Start(10, false);
  // Ten records less one leaves 9 against a count of 10, which the message must state in those
  // words.
  emitter->Particles.pop_back();
  EXPECT_NE(CheckEmitter(*emitter).find("Particles.size() is 9, ParticleCount is 10"),
            std::string::npos);
  emitter->Particles.clear();
  // An empty pool with a negative count must be reported too, whatever the message.
  emitter->ParticleCount = -1;
  EXPECT_NE(CheckEmitter(*emitter), "");
}

struct ShortArrayCase {
  const char* Name;
  bool PointSprites;
  // Failures name the case, not its bytes.
  friend void PrintTo(const ShortArrayCase& c, std::ostream* os) { *os << c.Name; }
};

class ShortArray : public InvariantTest, public testing::WithParamInterface<ShortArrayCase> {};

TEST_P(ShortArray, IsCaught) {
  Start(10, GetParam().PointSprites);
  // One record short of what ten particles need.
  if (GetParam().PointSprites) {
    delete[] emitter->PointSpriteVertices;
    emitter->PointSpriteVertices = new PointSpriteVertex[9]();
  } else {
    delete[] emitter->LocalVertices;
    // Ten quads at four vertices each need 40.
    emitter->LocalVertices = new LocalVertex[39]();
  }
  EXPECT_NE(CheckEmitter(*emitter).find(GetParam().Name), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShortArray,
                         testing::Values(ShortArrayCase{"LocalVertices", false},
                                         ShortArrayCase{"PointSpriteVertices", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InvariantTest, WorkingEmitterWithoutItsArrayIsCaught) {
  Start(10, false);
  delete[] emitter->LocalVertices;
  // Nulling the pointer leaves an emitter still marked working with no quad array at all, rather
  // than a freed one.
  emitter->LocalVertices = nullptr;
  EXPECT_NE(CheckEmitter(*emitter).find("no LocalVertices"), std::string::npos);
}

TEST_F(InvariantTest, MessagesWithoutThePrefixAreCaught) {
  context.DebugMessages("APE: fine");
  context.OverloadMessages("APE: also fine");
  // Both functors are watched: prefixed lines from either leave no fault.
  EXPECT_EQ(messages.Fault(), "");
  context.OverloadMessages("Too many particles");
  context.DebugMessages("APE: later ones do not hide it");
  // The unprefixed line stays the reported fault after a later good one, and all four lines are
  // counted.
  EXPECT_NE(messages.Fault().find("\"Too many particles\""), std::string::npos);
  EXPECT_EQ(messages.Count(), 4);
}

}  // namespace
