// Every checked-in corpus input, replayed through the very harness its fuzzer runs, and random
// host scripts: each must run without a fault, as the fuzzers demand.
#include <algorithm>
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

struct Target {
  const char* Name;
  std::size_t AtLeast;  // inputs: a corpus folder that went missing would replay nothing
  std::string (*Run)(const Bytes& input);
};

const Target kTargets[] = {
    {"emitter_host", 200,
     [](const Bytes& in) { return apefuzz::RunHostScript(in.data(), in.size()); }},
    {"scene_loader", 300,
     [](const Bytes& in) {
       return apefuzz::RunSceneInput(in.data(), in.size(), APE_SCENE_DIR).Fault;
     }},
    {"studio_request", 6, [](const Bytes& in) {
       return apefuzz::RunStudioRequests(in.data(), in.size(), APE_SCENE_DIR).Fault;
     }}};

struct CorpusInput {
  const Target* Harness;
  fs::path File;
  // Failures name the input, not its bytes.
  friend void PrintTo(const CorpusInput& c, std::ostream* os) { *os << c.File; }
};

std::vector<CorpusInput> Inputs(const Target& target) {
  std::vector<CorpusInput> inputs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(APE_FUZZ_CORPUS_DIR) / target.Name, ec))
    if (entry.is_regular_file()) inputs.push_back({&target, entry.path()});
  std::sort(inputs.begin(), inputs.end(),
            [](const auto& a, const auto& b) { return a.File < b.File; });
  return inputs;
}

std::vector<CorpusInput> AllInputs() {
  std::vector<CorpusInput> all;
  for (const Target& target : kTargets) {
    const std::vector<CorpusInput> inputs = Inputs(target);
    all.insert(all.end(), inputs.begin(), inputs.end());
  }
  return all;
}

class Corpus : public testing::TestWithParam<CorpusInput> {};

TEST_P(Corpus, RunsClean) {
  std::ifstream file(GetParam().File, std::ios::binary);
  const Bytes input{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(GetParam().Harness->Run(input), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, Corpus, testing::ValuesIn(AllInputs()), [](const auto& info) {
  std::string name =
      std::string(info.param.Harness->Name) + "_" + info.param.File.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

TEST(Corpus, EveryCorpusIsThere) {
  for (const Target& target : kTargets)
    EXPECT_GE(Inputs(target).size(), target.AtLeast) << target.Name;
}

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
