#include "studio/tests/studio_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace studiotest {

std::unique_ptr<apestudio::StudioEngine> OpenStudio(const TempFolder& folder,
                                                    const std::string& scene,
                                                    const std::string& device) {
  std::filesystem::copy_file(std::filesystem::path(APE_SCENE_DIR) / scene, folder.File(scene),
                             std::filesystem::copy_options::overwrite_existing);
  apestudio::StudioOptions options;
  std::string error;
  if (!apescene::ReadSceneFile(folder.File(scene), &options.Source, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  options.Folder = folder.Path();
  options.SaveName = scene;
  options.DeviceKind = device;
  auto engine = std::make_unique<apestudio::StudioEngine>(options);
  if (!engine->Open(&error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  engine->SetPlaying(false);
  return engine;
}

}  // namespace studiotest
