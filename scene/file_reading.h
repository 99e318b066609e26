// Reading the files a scene names, and scene files themselves: only regular files are opened (a
// device, a pipe or a folder is refused at once instead of being read without end or waited on),
// each kind of file up to a size of its own, and, for the studio, only inside one folder.
#pragma once

#include <cstddef>
#include <string>

namespace apescene {

// A kind of file and the most bytes it may hold.
struct FileKind {
  const char* Name;  // e.g. "an OBJ file", as the refusal says it
  std::size_t MaximumBytes;
};
inline constexpr FileKind kSceneFileKind{"a scene file", std::size_t{16} << 20};
inline constexpr FileKind kMeshFileKind{"an OBJ file", std::size_t{256} << 20};
inline constexpr FileKind kImageFileKind{"a PNG file", std::size_t{64} << 20};

// The whole file at `path` in *bytes, or false with why in *error (without the path, which the
// caller names its own way): "No such file or directory", "it is a folder", "it is a device, a
// pipe or a socket, not a regular file", "it is 2 GiB, more than the 64 MiB a PNG file may be".
bool ReadLimitedFile(const std::string& path, const FileKind& kind, std::string* bytes,
                     std::string* error);

// `path` (relative to `folder` unless absolute) with every link and ".." resolved, when that lies
// inside `folder` (itself resolved the same way); else empty. The answer does not depend on
// whether a file outside exists, so a refusal built on it tells nothing about the outside.
std::string PathInsideFolder(const std::string& folder, const std::string& path);

}  // namespace apescene
