// Each example scene rendered small on the OpenGL device and compared with its checked-in
// golden picture (player/tests/golden/<scene>.png): four evenly spaced frames of the first two
// seconds in a 2 x 2 sheet. The fountain with one setting changed must not match its picture, so
// that the comparison is seen to catch real changes. `make update-golden` (APE_UPDATE_GOLDEN=1)
// writes the pictures afresh instead, after a deliberate change of the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/devices/gl/tests/gl_required.h"
#include "player/contact_sheet.h"
#include "player/render_device.h"
#include "player/scene_player.h"
#include "scene/png_io.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

// Mesa's shader disk cache runs a thread that LeakSanitizer's check at exit can trip over, and it
// writes to the user's cache folder: these small renders go without. A value given outside stands.
[[maybe_unused]] const bool kNoShaderCache = [] {
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  return true;
}();

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr int kFrames = 60;

// A tolerant comparison of two pictures: rendering through a software rasteriser is exact from
// run to run on one machine, but another driver version may move an edge by a pixel or round a
// blend differently; such noise stays under these thresholds, while a changed effect (particles
// elsewhere, another colour, another count) changes far more pixels by far more. A pixel differs
// when one of its red, green or blue values differs by more than kPixelTolerance (of 255);
// pictures match while at most kMaxDifferingShare of their pixels differ.
constexpr int kPixelTolerance = 24;
constexpr double kMaxDifferingShare = 0.005;

// Empty when the pictures match, else how they differ.
std::string Mismatch(const apescene::Image& expected, const apescene::Image& actual) {
  const std::size_t pixels = expected.Argb.size();
  if (expected.Width != actual.Width || expected.Height != actual.Height ||
      actual.Argb.size() != pixels || pixels == 0)
    return "the pictures differ in size";
  long differing = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    bool differs = false;
    for (int shift = 0; shift < 24; shift += 8)
      differs |= std::abs(static_cast<int>((expected.Argb[i] >> shift) & 0xFF) -
                          static_cast<int>((actual.Argb[i] >> shift) & 0xFF)) > kPixelTolerance;
    differing += differs;
  }
  if (differing <= kMaxDifferingShare * static_cast<double>(pixels)) return "";
  return std::to_string(differing) + " of " + std::to_string(pixels) +
         " pixels differ by more than " + std::to_string(kPixelTolerance);
}

struct SheetCase {
  const char* Name;
  const char* Scene;
  const char* From = nullptr;  // a piece of the scene's text replaced by To; none: unaltered
  const char* To = nullptr;
  friend void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.Name; }
};

class VisualRegressionTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(VisualRegressionTest, MatchesItsGoldenPictureUnlessAltered) {
  const SheetCase& c = GetParam();
  const bool altered = c.From != nullptr;
  const char* update = std::getenv("APE_UPDATE_GOLDEN");
  const bool updating = update != nullptr && std::string(update) == "1";
  if (altered && updating) GTEST_SKIP() << "updating the golden pictures";
  const std::string root = APE_SOURCE_DIR,
                    golden_file = root + "/player/tests/golden/" + c.Scene + ".png";
  apescene::SceneSource source;
  std::string problem;
  ASSERT_TRUE(apescene::ReadSceneFile(root + "/scenes/" + c.Scene + ".json", &source, &problem))
      << problem;
  if (altered) {
    const std::size_t at = source.Text.find(c.From);
    ASSERT_NE(at, std::string::npos) << "the scene no longer has " << c.From;
    source.Text.replace(at, std::string(c.From).size(), c.To);
  }
  const auto device = apeplayer::RenderDevice::Create("gl", kWidth, kHeight, &problem);
  if (device == nullptr) APE_END_TEST_WITHOUT_GL("no OpenGL context: " + problem);
  TestHost host;
  host.DeviceChannel->SetDevice(device->Device());
  const auto scene = apescene::LoadScene(source, host.Loader, &problem);
  ASSERT_NE(scene, nullptr) << problem;
  apeplayer::ScenePlayer renderer(*scene, *device, host.Context, host.Clock, kWidth, kHeight,
                                  scene->Settings.Fps, scene->Settings.Seed);
  renderer.Prime();
  const std::vector<int> shown = apeplayer::ContactSheetFrames(kFrames, 4);
  std::vector<apescene::Image> pictures;
  for (int frame = 1; frame <= kFrames; ++frame) {
    apeplayer::FrameResult result = renderer.RenderFrame(frame);
    if (std::find(shown.begin(), shown.end(), frame) != shown.end())
      pictures.push_back(std::move(result.Picture));
  }
  const apescene::Image sheet = apeplayer::BuildContactSheet(pictures, 2, 2, 0xFF000000u);

  if (updating) {
    ASSERT_TRUE(apescene::WritePng(golden_file, sheet, false, &problem)) << problem;
    std::printf("wrote %s\n", golden_file.c_str());
    return;
  }
  apescene::Image golden;
  ASSERT_TRUE(apescene::ReadPng(golden_file, &golden, &problem))
      << problem << " (make update-golden writes it)";
  const std::string mismatch = Mismatch(golden, sheet);
  if (altered) {
    EXPECT_NE(mismatch, "") << "the altered scene matches the golden picture";
  } else if (!mismatch.empty()) {
    // Kept beside the test program for a look.
    const std::string actual = std::string("visual_actual_") + c.Scene + ".png";
    apescene::WritePng(actual, sheet, false, &problem);
    ADD_FAILURE() << c.Scene << ": " << mismatch << "; this render is in "
                  << std::filesystem::absolute(actual).string()
                  << " (make update-golden accepts it)";
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Scenes, VisualRegressionTest, ::testing::Values(
    SheetCase{"fountain", "fountain"},
    SheetCase{"point_sprites", "point_sprites"},
    SheetCase{"wall_sparks", "wall_sparks"},
    SheetCase{"smoke_ceiling", "smoke_ceiling"},
    SheetCase{"attractor_swirl", "attractor_swirl"},
    SheetCase{"torus_emitter", "torus_emitter"},
    SheetCase{"FountainWithFewerBirths", "fountain", R"("Births Per Second": 450)", R"("Births Per Second": 300)"},
    SheetCase{"GreenerFountain", "fountain", R"("Green Color Envelope": [[0, 240], [0.5, 160], [1, 70]])",
              R"("Green Color Envelope": [[0, 240], [0.5, 240], [1, 240]])"},
    SheetCase{"FountainWithAnotherSeed", "fountain", R"("seed": 1)", R"("seed": 2)"}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return info.param.Name; });
// clang-format on

TEST(ImageCompareTest, ThresholdsSeparateNoiseFromChange) {
  apescene::Image a{100, 100, std::vector<std::uint32_t>(10000, 0xFF202020u)};
  apescene::Image b = a;
  for (int i = 0; i < 50; ++i) b.Argb[static_cast<std::size_t>(i)] = 0xFFFFFFFFu;     // 0.5%
  for (int i = 50; i < 5000; ++i) b.Argb[static_cast<std::size_t>(i)] = 0xFF202038u;  // within 24
  EXPECT_EQ(Mismatch(a, b), "");
  b.Argb[60] = 0xFF202039u;  // one more, 25 away
  EXPECT_EQ(Mismatch(a, b), "51 of 10000 pixels differ by more than 24");
  EXPECT_EQ(Mismatch(a, apescene::Image{100, 99, {}}), "the pictures differ in size");
}

}  // namespace
}  // namespace scenetest
