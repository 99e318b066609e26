// New tokens, which file names the studio takes, and which values (who may drive it is in
// studio_api_test.cpp).
#include <gmock/gmock.h>

#include <cmath>

#include "scene/tests/scene_test_host.h"
#include "studio/edit_rules.h"
#include "studio/request_guard.h"
#include "studio/scene_folder.h"

namespace apestudio {
namespace {

using apescene::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Two calls must give 32-character tokens that differ, and a guard built with an empty token must
// still return a non-empty refusal.
TEST(RequestGuard, NewTokensAreLongAndDiffer) {
  const std::string a = RequestGuard::NewToken(), b = RequestGuard::NewToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  // An empty token never matches, even an empty one given.
  EXPECT_FALSE(RequestGuard("", {"h"}, 1).Refusal("", "h:1", "").empty());
}

// Resolve must keep every accepted name under the folder, following links: in_link points into sub
// and stays inside, while out_link points to a sibling folder and is refused.
TEST(SceneFolder, NamesStayInsideTheFolder) {
  const scenetest::TempFolder scratch;
  const std::filesystem::path folder = scratch.File("scene");
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::create_directories(scratch.File("outside"));
  std::filesystem::create_symlink(scratch.File("outside"), folder / "out_link");
  std::filesystem::create_symlink(folder / "sub", folder / "in_link");
  const SceneFolder scene_folder(folder);
  // Paths are compared with the canonical form, so the prefix check holds even if the scratch path
  // itself passes through a link.
  const std::string canonical = std::filesystem::canonical(folder).string();
  // new/a.json is accepted though its folder does not exist yet.
  for (const char* name : {"a.json", "sub/a.json", "new/a.json", "in_link/a.json"}) {
    std::string error;
    EXPECT_THAT(scene_folder.Resolve(name, &error).string(), StartsWith(canonical)) << error;
  }
  // Each refused name (empty, climbing with "..", a "." step, absolute, backslashes, a link or
  // path outside, a line break, a drive-style colon, 300 characters) must give an empty path and a
  // message.
  for (const std::string& name : std::initializer_list<std::string>{
           "", "../a.json", "sub/../../a.json", "./a.json", "/etc/passwd", "a\\..\\b.json",
           "out_link/a.json", "out_link", "a\nb.json", "c:a.json", std::string(300, 'a')}) {
    std::string error;
    EXPECT_TRUE(scene_folder.Resolve(name, &error).empty() && !error.empty()) << name;
  }
}

TEST(EditRules, NumbersMustBeFiniteAndInRange) {
  struct Case {
    const char* What;
    const char* Link;  // of the emitter
    Json Value;
    const char* Message;  // part of the refusal; empty: accepted
  };
  Json deep = 1;
  // Wraps 1 in kMaximumValueDepth + 2 arrays, so the nesting is deeper than the limit.
  for (int i = 0; i < kMaximumValueDepth + 2; ++i) deep = Json::array({deep});
  // clang-format off
  const Case cases[] = {
      {"a plain rate", "Births Per Second", 450, ""},
      {"a vector", "Bounce Rate", Json::array({0, -0.5, 1e5}), ""},
      {"NaN", "Bounce Rate", std::nan(""), "finite"},
      {"infinity inside a vector", "Bounce Rate", Json::array({0, INFINITY, 0}), "finite"},
      {"beyond the studio's range", "Bounce Rate", 2e6, "out of range"},
      {"a key value beyond it", "Bounce Rate", Json::array({Json::array({0, -3e6})}), "out of range"},
      {"a negative pool", "ParticleCount", -5, "ParticleCount"},
      {"a pool beyond the emitter's cap", "ParticleCount", 1'000'001, "ParticleCount"},
      {"the largest pool", "ParticleCount", 1'000'000, ""},
      {"too many births", "Births Per Second", 200'000, "Births Per Second"},
      {"too deep", "Bounce Rate", deep, "deeply"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each value is checked as if set on the link of that name of the emitter fx.
    const std::string problem = CheckEditValue({"channels", "fx", "links", c.Link}, c.Value);
    EXPECT_EQ(problem.empty(), *c.Message == '\0') << c.What << ": " << problem;
    // For accepted cases Message is "", which HasSubstr matches in any string, so this check only
    // bites on refusals.
    EXPECT_THAT(problem, HasSubstr(c.Message)) << c.What;
  }
}

TEST(EditRules, ScenesMustSuitTheStudio) {
  for (const char* allowed : {R"({"resolution": [1920, 1080]})", R"({"frames": 10000})",
                              R"({"duration": 100, "fps": 100})"})
    EXPECT_EQ(CheckStudioLimits(Json::parse(allowed)), "") << allowed;
  // These values sit just past the accepted ones above; 400 seconds at 30 fps is 12000 frames,
  // above the 10000 accepted.
  for (const char* refused :
       {R"({"resolution": [1921, 1080]})", R"({"resolution": [640, 4000]})", R"({"frames": 10001})",
        R"({"duration": 100, "fps": 101})", R"({"duration": 400})" /* at the default 30 fps */})
    EXPECT_NE(CheckStudioLimits(Json::parse(refused)), "") << refused;
}

}  // namespace
}  // namespace apestudio
