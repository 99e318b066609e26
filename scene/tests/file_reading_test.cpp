// Files a scene names, and scene files: only regular files of a sane size are read, refused in one
// line without waiting on a pipe or reading a device; confined to the scene's folder when asked.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "scene/file_reading.h"
#include "scene/png_io.h"
#include "scene/tests/scene_test_host.h"

namespace scenetest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A file of `bytes` that takes no room on the disk.
void Sparse(const std::string& path, std::uintmax_t bytes) {
  std::ofstream{path};
  fs::resize_file(path, bytes);
}

TEST(FileReading, OnlyRegularFilesOfTheirSizeAreRead) {
  TestHost host;
  TempFolder folder;
  ASSERT_EQ(mkfifo(folder.File("pipe.obj").c_str(), 0600), 0);
  Sparse(folder.File("huge.obj"), apescene::kMeshFileKind.MaximumBytes + 1);
  Sparse(folder.File("huge.png"), apescene::kImageFileKind.MaximumBytes + 1);
  Sparse(folder.File("huge.json"), std::uintmax_t{2} << 30);
  fs::create_directory(folder.File("folder.png"));
  const std::pair<std::string, std::string> cases[] = {
      // the definition, part of the refusal
      {R"({"type": "3D ObjectData", "obj": "pipe.obj"})", "not a regular file"},
      {R"({"type": "3D ObjectData", "obj": "/dev/zero"})", "not a regular file"},
      {R"({"type": "3D ObjectData", "obj": "huge.obj"})", "more than the 256 MiB an OBJ file"},
      {R"({"type": "Texture", "file": "huge.png"})", "more than the 64 MiB a PNG file may be"},
      {R"({"type": "Texture", "file": "folder.png"})", "it is a folder"},
  };
  for (const auto& [definition, message] : cases) {
    std::string error;
    EXPECT_EQ(host.Load(WithChannel(definition), &error, folder.Path()), nullptr) << definition;
    EXPECT_THAT(error, AllOf(HasSubstr(message), Not(HasSubstr("\n")))) << definition;
  }
  for (const std::string& scene : {folder.File("pipe.obj"), folder.File("huge.json")}) {
    std::string error;
    EXPECT_EQ(apescene::LoadSceneFile(scene, host.Loader, &error), nullptr);
    EXPECT_THAT(error, HasSubstr(scene + ": cannot open the scene file (it is"));
  }
}

// Confined, a scene reads inside its folder only, and says the same of an outside file whether it
// exists or not; unconfined (ape-render), a user's own paths are read.
TEST(FileReading, ConfinedScenesReadOnlyInsideTheirFolder) {
  TestHost host;
  TempFolder scratch;
  const std::string folder = scratch.File("scene"), outside = scratch.File("outside");
  fs::create_directories(folder + "/sub");
  fs::create_directories(outside);
  const apescene::Image pixel{1, 1, {0xFF102030u}};
  std::string error;
  for (const std::string& file : {folder + "/sub/dot.png", outside + "/secret.png"})
    ASSERT_TRUE(apescene::WritePng(file, pixel, true, &error)) << error;
  fs::create_symlink(outside + "/secret.png", folder + "/link.png");
  const auto load = [&](const std::string& file, bool confined) {
    const apescene::SceneSource source{
        WithChannel(R"({"type": "Texture", "file": ")" + file + "\"}"), "test.json", folder,
        confined};
    error.clear();
    return apescene::LoadScene(source, host.Loader, &error) != nullptr;
  };
  for (const char* inside : {"sub/dot.png", "sub/../sub/dot.png"})
    EXPECT_TRUE(load(inside, true)) << inside << ": " << error;
  for (const std::string& refused :
       {std::string("../outside/secret.png"), std::string("../outside/missing.png"),
        outside + "/secret.png", std::string("link.png"), std::string("/dev/zero")}) {
    EXPECT_FALSE(load(refused, true)) << refused;
    EXPECT_EQ(error,
              "test.json:1: channels.thing.file: only files inside the scene's folder are read");
  }
  EXPECT_TRUE(load(outside + "/secret.png", false)) << error;
}

}  // namespace
}  // namespace scenetest
