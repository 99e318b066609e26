// The scene harness: the example scenes load and run, and hostile texts are refused with one
// clear line that names the file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fuzz/scene_input.h"

namespace {

using namespace std::string_view_literals;

apefuzz::SceneOutcome RunText(std::string_view text) {
  return apefuzz::RunSceneInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                APE_SCENE_DIR);
}

TEST(SceneInput, ExampleScenesLoadAndRun) {
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(APE_SCENE_DIR)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const apefuzz::SceneOutcome outcome =
        RunText(std::string{std::istreambuf_iterator<char>(file), {}});
    EXPECT_TRUE(outcome.Loaded) << entry.path() << ": " << outcome.Refusal;
    EXPECT_EQ(outcome.Fault, "") << entry.path();
    ++scenes;
  }
  EXPECT_GE(scenes, 1);
}

struct HostileText {
  const char* Name;
  std::string_view Text;
  const char* RefusalStart;  // the message's beginning, where it matters (a type list may follow)
  // Failures name the case, not its bytes.
  friend void PrintTo(const HostileText& c, std::ostream* os) { *os << c.Name; }
};

class HostileScene : public testing::TestWithParam<HostileText> {};

TEST_P(HostileScene, IsRefusedInOneClearLine) {
  const apefuzz::SceneOutcome outcome = RunText(GetParam().Text);
  EXPECT_FALSE(outcome.Loaded);
  EXPECT_EQ(outcome.Fault, "") << outcome.Refusal;
  const std::string start = GetParam().RefusalStart;
  EXPECT_EQ(outcome.Refusal.substr(0, start.size()), start);
}

// Beyond a double's range: refused, not thrown. Control characters in a name or string are
// escaped: the message stays on one line. The parser ends a // comment at a carriage return or a
// NUL too: the line finder must end it there as well, and never loop in place.
const HostileText kTexts[] = {
    // clang-format off
    {"Empty", "", ""},
    {"Array", "[1, 2, 3]", ""},
    {"Null", "null", ""},
    {"NumberOverflow", "{\"fps\": 1e400}", "fuzz.json: number overflow parsing '1e400'"},
    {"NewlineInName", "{\"channels\": {\"a\\nb\": {\"type\": 5}}}",
     "fuzz.json:1: channels.\"a\\nb\".type: expected a string, got a number"},
    {"ControlInValue", "{\"channels\": {\"a\": {\"type\": \"x\\ty\"}}}",
     "fuzz.json:1: channels.a.type: unknown channel type \"x\\x09y\" (known: "},
    {"CommentEndingInCarriageReturn", "{\"resolution\": [ // width\r 640, 360],\n \"seed\": -1\n}"sv,
     "fuzz.json:2: seed: expected"},
    {"CommentEndingInNul", "{\"resolution\": [ // width\0 640, 360],\n \"seed\": -1\n}"sv,
     "fuzz.json:2: seed: expected"},
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(Texts, HostileScene, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
