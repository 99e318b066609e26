// Who may drive the studio (token, Host, Origin), which file names it takes, and which values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "studio/edit_rules.h"
#include "studio/request_guard.h"
#include "studio/scene_folder.h"
#include "studio/tests/studio_fixture.h"

namespace apestudio {
namespace {

using apescene::Json;

TEST(RequestGuard, TokenHostAndOriginMustAllNameThisStudio) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  const RequestGuard guard(token, {"127.0.0.1", "localhost"}, 8123);
  struct Case {
    const char* What;
    std::string Token, Host, Origin;
    bool Allowed;
  };
  const Case cases[] = {
      {"all right", token, "127.0.0.1:8123", "", true},
      {"by name, from its own page", token, "localhost:8123", "http://localhost:8123", true},
      {"no token", "", "127.0.0.1:8123", "", false},
      {"wrong token", "0123456789abcdef0123456789abcdeX", "127.0.0.1:8123", "", false},
      {"token cut short", token.substr(0, 31), "127.0.0.1:8123", "", false},
      {"token with more", token + "0", "127.0.0.1:8123", "", false},
      {"a name rebound to this machine", token, "evil.example:8123", "", false},
      {"another port", token, "127.0.0.1:8124", "", false},
      {"no Host", token, "", "", false},
      {"a page of another site", token, "127.0.0.1:8123", "http://evil.example", false},
      {"another port's page", token, "127.0.0.1:8123", "http://127.0.0.1:9000", false},
      {"another scheme", token, "127.0.0.1:8123", "https://127.0.0.1:8123", false},
      {"an opaque origin", token, "127.0.0.1:8123", "null", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(guard.Refusal(c.Token, c.Host, c.Origin).empty(), c.Allowed) << c.What;
}

TEST(RequestGuard, NewTokensAreLongAndDiffer) {
  const std::string a = RequestGuard::NewToken(), b = RequestGuard::NewToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  // An empty token never matches, even an empty one given.
  EXPECT_FALSE(RequestGuard("", {"h"}, 1).Refusal("", "h:1", "").empty());
}

TEST(SceneFolder, NamesStayInsideTheFolder) {
  const studiotest::TempFolder scratch;
  const std::filesystem::path folder = scratch.File("scene");
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::create_directories(scratch.File("outside"));
  std::filesystem::create_symlink(scratch.File("outside"), folder / "out_link");
  std::filesystem::create_symlink(folder / "sub", folder / "in_link");
  const SceneFolder scene_folder(folder);
  const std::string canonical = std::filesystem::canonical(folder).string();
  for (const char* name : {"a.json", "sub/a.json", "new/a.json", "in_link/a.json"}) {
    std::string error;
    EXPECT_EQ(scene_folder.Resolve(name, &error).string().rfind(canonical, 0), 0u)
        << name << ": " << error;
  }
  for (const char* name :
       {"", "../a.json", "sub/../../a.json", "./a.json", "/etc/passwd", "a\\..\\b.json",
        "out_link/a.json", "out_link", "a\nb.json", "c:a.json"}) {
    std::string error;
    EXPECT_TRUE(scene_folder.Resolve(name, &error).empty()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  std::string error;
  EXPECT_TRUE(scene_folder.Resolve(std::string(300, 'a'), &error).empty());
}

TEST(EditRules, NumbersMustBeFiniteAndInRange) {
  const Json births = Json::array({"channels", "fx", "links", "Births Per Second"});
  const Json count = Json::array({"channels", "fx", "links", "ParticleCount"});
  const Json other = Json::array({"channels", "fx", "links", "Bounce Rate"});
  struct Case {
    const char* What;
    Json Path;
    Json Value;
    const char* Message;  // part of the refusal; empty: accepted
  };
  Json deep = 1;
  for (int i = 0; i < kMaximumValueDepth + 2; ++i) deep = Json::array({deep});
  const Case cases[] = {
      {"a plain rate", births, 450, ""},
      {"a vector", other, Json::array({0, -0.5, 1e5}), ""},
      {"NaN", other, std::nan(""), "finite"},
      {"infinity inside a vector", other, Json::array({0, INFINITY, 0}), "finite"},
      {"beyond the studio's range", other, 2e6, "out of range"},
      {"a key value beyond it", other, Json::array({Json::array({0, -3e6})}), "out of range"},
      {"a negative pool", count, -5, "ParticleCount"},
      {"a pool beyond the emitter's cap", count, 1'000'001, "ParticleCount"},
      {"the largest pool", count, 1'000'000, ""},
      {"too many births", births, 200'000, "Births Per Second"},
      {"too deep", other, deep, "deeply"},
  };
  for (const Case& c : cases) {
    const std::string problem = CheckEditValue(c.Path, c.Value);
    if (std::string(c.Message).empty()) {
      EXPECT_EQ(problem, "") << c.What;
    } else {
      EXPECT_NE(problem.find(c.Message), std::string::npos) << c.What << ": " << problem;
    }
  }
}

TEST(EditRules, ScenesMustSuitTheStudio) {
  for (const char* allowed : {R"({"resolution": [1920, 1080]})", R"({"frames": 10000})",
                              R"({"duration": 100, "fps": 100})"})
    EXPECT_EQ(CheckStudioLimits(Json::parse(allowed)), "") << allowed;
  for (const char* refused :
       {R"({"resolution": [1921, 1080]})", R"({"resolution": [640, 4000]})", R"({"frames": 10001})",
        R"({"duration": 100, "fps": 101})", R"({"duration": 400})" /* at the default 30 fps */})
    EXPECT_NE(CheckStudioLimits(Json::parse(refused)), "") << refused;
}

}  // namespace
}  // namespace apestudio
