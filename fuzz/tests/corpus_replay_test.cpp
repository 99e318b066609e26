// Every checked-in corpus input, replayed through the very harness its fuzzer runs: each must run
// without a fault, as the fuzzers demand.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/hostile_host.h"
#include "fuzz/scene_input.h"
#include "fuzz/studio_request.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The fault of one input, as its target's fuzzer judges it. Each studio script must make a
// request and the example scenes must load as well: a harness that skipped every request or
// refused every scene would find nothing.
std::string Replay(const std::string& target, const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  const Bytes in{std::istreambuf_iterator<char>(stream), {}};
  if (target == "emitter_host") return apefuzz::RunHostScript(in.data(), in.size());
  if (target == "studio_request") {
    const apefuzz::StudioOutcome studio =
        apefuzz::RunStudioRequests(in.data(), in.size(), APE_SCENE_DIR);
    return studio.Requests == 0 ? "no request was made" : studio.Fault;
  }
  const apefuzz::SceneOutcome scene = apefuzz::RunSceneInput(in.data(), in.size(), APE_SCENE_DIR);
  if (!scene.Loaded && file.filename().string().starts_with("example_"))
    return "an example scene was refused: " + scene.Refusal;
  return scene.Fault;
}

TEST(Corpus, EveryInputRunsClean) {
  // At least so many inputs each: a corpus folder that went missing would replay nothing.
  for (const auto& [target, at_least] :
       {std::pair{"emitter_host", 200}, {"scene_loader", 300}, {"studio_request", 6}}) {
    int inputs = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(APE_FUZZ_CORPUS_DIR) / target)) {
      EXPECT_EQ(Replay(target, entry.path()), "") << entry.path();
      ++inputs;
    }
    EXPECT_GE(inputs, at_least) << target;
  }
}

}  // namespace
