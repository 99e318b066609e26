// Every checked-in corpus input, replayed through the very harness its fuzzer runs, and random
// host scripts: each must run without a fault, as the fuzzers demand.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/hostile_host.h"
#include "fuzz/scene_input.h"
#include "fuzz/studio_request.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The fault of one input, as its target's fuzzer judges it. The example scenes must load as
// well: a harness that refused every scene would find nothing.
std::string Replay(const std::string& target, const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  const Bytes in{std::istreambuf_iterator<char>(stream), {}};
  if (target == "emitter_host") return apefuzz::RunHostScript(in.data(), in.size());
  if (target == "studio_request")
    return apefuzz::RunStudioRequests(in.data(), in.size(), APE_SCENE_DIR).Fault;
  const apefuzz::SceneOutcome scene = apefuzz::RunSceneInput(in.data(), in.size(), APE_SCENE_DIR);
  if (!scene.Loaded && file.filename().string().starts_with("example_"))
    return "an example scene was refused: " + scene.Refusal;
  return scene.Fault;
}

struct Target {
  const char* Name;
  std::size_t AtLeast;  // inputs: a corpus folder that went missing would replay nothing
  friend void PrintTo(const Target& t, std::ostream* os) { *os << t.Name; }
};

class Corpus : public testing::TestWithParam<Target> {};

TEST_P(Corpus, EveryInputRunsClean) {
  std::size_t inputs = 0;
  for (const auto& entry :
       fs::directory_iterator(fs::path(APE_FUZZ_CORPUS_DIR) / GetParam().Name)) {
    EXPECT_EQ(Replay(GetParam().Name, entry.path()), "") << entry.path();
    ++inputs;
  }
  EXPECT_GE(inputs, GetParam().AtLeast);
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus,
                         testing::Values(Target{"emitter_host", 200}, Target{"scene_loader", 300},
                                         Target{"studio_request", 6}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Random bytes are host scripts too, and so is none: whatever they ask for must keep every
// invariant.
TEST(HostileHost, RandomScriptsRunClean) {
  ASSERT_EQ(apefuzz::RunHostScript(nullptr, 0), "");
  std::srand(20261206);
  for (int script = 0; script < 150; ++script) {
    Bytes bytes(static_cast<std::size_t>(std::rand() % 400));
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(std::rand());
    ASSERT_EQ(apefuzz::RunHostScript(bytes.data(), bytes.size()), "") << "script " << script;
  }
}

}  // namespace
