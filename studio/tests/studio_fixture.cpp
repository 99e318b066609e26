/*
 * Gives the studio tests an engine opened on a private copy of the fountain scene, and a way to
 * read its newest published frame. Open copies the scene into the test's folder, reads that copy
 * back as the engine's source, then builds, opens and pauses the engine. Latest and the header's
 * helpers use engine_, so Open must come first.
 */
#include "studio/tests/studio_fixture.h"

#include <filesystem>

namespace studiotest {

bool StudioTest::Open(const std::string& device) {
  const std::filesystem::path scene = std::filesystem::path(APE_SCENE_DIR) / "fountain.json";
  // Without overwrite_existing, copy_file would throw if the file were already in the folder.
  std::filesystem::copy_file(scene, folder_.File("fountain.json"),
                             std::filesystem::copy_options::overwrite_existing);
  apestudio::StudioOptions options{.Source = {},
                                   .Folder = folder_.Path(),
                                   .SaveName = "fountain.json",
                                   .DeviceKind = device,
                                   .SourceIsSaveFile = true,
                                   .TemplatesFolder = APE_SCENE_DIR};
  std::string error;
  // The copy is read, not the scene in APE_SCENE_DIR, so that the engine's source and its save
  // file are the same file.
  EXPECT_TRUE(apescene::ReadSceneFile(folder_.File("fountain.json"), &options.Source, &error))
      << error;
  engine_ = std::make_unique<apestudio::StudioEngine>(options);
  const bool opened = engine_->Open(&error);
  // A bool function cannot use ASSERT_*, so the failure is added here and the result is returned
  // for the caller to assert on.
  if (!opened) ADD_FAILURE() << error;
  engine_->SetPlaying(false);
  return opened;
}

apestudio::PublishedFrame StudioTest::Latest() {
  apestudio::PublishedFrame frame;
  // A failed wait adds a test failure and returns a default-constructed frame.
  EXPECT_TRUE(engine_->WaitFrame(0, std::chrono::milliseconds(0), &frame));
  return frame;
}

}  // namespace studiotest
