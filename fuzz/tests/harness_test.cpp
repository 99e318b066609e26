// The harnesses' own judgement: the emitter invariants and the message watch each notice the
// fault they stand for, and hostile scene texts are refused in one clear line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "emitter/advanced_particle_emitter.h"
#include "emitter/link_table.h"
#include "fuzz/invariants.h"
#include "fuzz/scene_input.h"
#include "fuzz/studio_request.h"
#include "host/device_channel.h"
#include "host/host_context.h"
#include "host/link_channels.h"
#include "platform/devices/memory/memory_device.h"

namespace {

using namespace std::string_view_literals;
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
  // A fresh emitter of ten records on the quad or point-sprite path, after its first call (which
  // initializes it).
  void Start(bool pointSprites) {
    emitter = std::make_unique<Emitter>();
    hardware.SetValue(pointSprites ? 1.0f : 0.0f);
    ASSERT_TRUE(emitter->SetChild(kLinkParticleCount, &count) &&
                emitter->SetChild(kLinkHardwareParticles, &hardware));
    emitter->CallChannel();
    ASSERT_TRUE(emitter->Initialized);
  }

  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current{&context};
  apefuzz::MessageWatch messages{context};
  MemoryDevice* device;
  Tev_DX8_DeviceChannel deviceChannel;
  Qen_ValueChannel count{10.0f}, hardware;
  std::unique_ptr<Emitter> emitter;
};

TEST_F(HostedEmitter, InvariantChecksNoticeEachFault) {
  const struct {
    const char* Name;
    bool PointSprites;
    void (*Damage)(Emitter&);
    const char* Fault;  // what the message holds
  } cases[] = {
      {"pool of another size", false, [](Emitter& e) { e.Particles.pop_back(); },
       "Particles.size() is 9, ParticleCount is 10"},
      // One record short of what ten particles need.
      {"short quads", false, [](Emitter& e) { Replace(e.LocalVertices, 39); },
       "LocalVertices holds"},
      {"short point sprites", true, [](Emitter& e) { Replace(e.PointSpriteVertices, 9); },
       "PointSpriteVertices holds"},
      {"working emitter without its array", false, [](Emitter& e) { Replace(e.LocalVertices, 0); },
       "no LocalVertices"},
      {"more pending updates than a frame's births", false,
       [](Emitter& e) { e.Particles[9].PendingSteps = Emitter::kMaximumBirthsPerFrame + 2; },
       "1002 pending updates"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Start(c.PointSprites);
    c.Damage(*emitter);
    const std::string fault = apefuzz::CheckEmitter(*emitter);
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

// Each text is refused in one line that begins as given: a number beyond a double's range is
// refused, not thrown; control characters in a name or string are escaped; the parser ends a //
// comment at a carriage return or a NUL too, and the line finder must end it there as well.
TEST(SceneInput, HostileTextsAreRefusedInOneClearLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{\"fps\": 1e400}", "fuzz.json: number overflow parsing '1e400'"},
      {"{\"channels\": {\"a\\nb\": {\"type\": 5}}}",
       "fuzz.json:1: channels.\"a\\nb\": a channel name cannot hold control characters"},
      {"{\"channels\": {\"a\": {\"type\": \"x\\ty\"}}}",
       "fuzz.json:1: channels.a.type: unknown channel type \"x\\x09y\" (known: "},
      {"{\"resolution\": [ // width\r 640, 360],\n \"seed\": -1\n}", "fuzz.json:2: seed: expected"},
      {"{\"resolution\": [ // width\0 640, 360],\n \"seed\": -1\n}"sv,
       "fuzz.json:2: seed: expected"}};
  for (const auto& [text, start] : cases) {
    const apefuzz::SceneOutcome outcome = apefuzz::RunSceneInput(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), APE_SCENE_DIR);
    EXPECT_FALSE(outcome.Loaded) << text;
    EXPECT_EQ(outcome.Fault, "") << text;
    EXPECT_EQ(outcome.Refusal.substr(0, start.size()), start) << text;
  }
}

// The studio harness works in a folder of its own under the temporary folder and takes it away
// when the process ends: a fuzzer run of a minute makes many processes.
TEST(StudioRequests, ScratchFolderGoesWithTheProcess) {
  namespace fs = std::filesystem;
  const fs::path temporary = fs::path(testing::TempDir()) / "studio-scratch-test";
  fs::remove_all(temporary);
  ASSERT_TRUE(fs::create_directory(temporary));
  // A child of its own, so that the folder is made afresh and the process really ends.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TMPDIR", temporary.c_str(), 1);
        const std::string script = "GET /api/scene\n";
        const auto* data = reinterpret_cast<const std::uint8_t*>(script.data());
        const apefuzz::StudioOutcome outcome =
            apefuzz::RunStudioRequests(data, script.size(), APE_SCENE_DIR);
        const auto folders = std::distance(fs::directory_iterator(temporary), {});
        std::fprintf(stderr, "requests %d, folders %d, fault '%s'\n", outcome.Requests,
                     static_cast<int>(folders), outcome.Fault.c_str());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "requests 1, folders 1, fault ''");
  EXPECT_TRUE(fs::is_empty(temporary));
  fs::remove_all(temporary);
}

}  // namespace
