#include "studio/scene_folder.h"

#include "scene/file_reading.h"

namespace apestudio {
namespace {

constexpr std::size_t kMaximumNameLength = 255;
// Each part of a name leaves room for the studio's own names beside it (backups, temporary files)
// within the 255 bytes a file name may have.
constexpr std::size_t kMaximumPartLength = 200;

}  // namespace

SceneFolder::SceneFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  folder_ = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
}

std::filesystem::path SceneFolder::Resolve(const std::string& relative, std::string* error) const {
  if (relative.empty() || relative.size() > kMaximumNameLength) {
    *error = "a file name of 1 to 255 characters is needed";
    return {};
  }
  for (const char c : relative) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\' || c == ':') {
      *error = "the file name holds a character that is not allowed";
      return {};
    }
  }
  const std::filesystem::path path(relative);
  if (path.is_absolute()) {
    *error = "only names inside the scene's folder are allowed, not absolute paths";
    return {};
  }
  for (const auto& part : path) {
    if (part == ".." || part == ".") {
      *error = "\"..\" and \".\" are not allowed in file names";
      return {};
    }
    if (part.string().size() > kMaximumPartLength) {
      *error = "each part of a file name may have at most " + std::to_string(kMaximumPartLength) +
               " bytes";
      return {};
    }
  }
  // Follows every link of the part that exists, so a link pointing out of the folder is seen.
  const std::string full = apescene::PathInsideFolder(folder_.string(), relative);
  if (full.empty()) {
    *error = "the name leads out of the scene's folder";
    return {};
  }
  return full;
}

}  // namespace apestudio
