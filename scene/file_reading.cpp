/*
 * Reads whole regular files up to a size cap for each kind, and resolves paths that must stay
 * within one folder. ReadLimitedFile checks the file's mode by path, opens it without blocking,
 * then checks the mode and size again on the open descriptor. It then reads in 1 MiB chunks to the
 * end, and Descriptor closes the descriptor on every return. PathInsideFolder resolves the folder
 * and the path with weakly_canonical and compares them component by component through Inside.
 */
#include "scene/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace apescene {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

std::string SizeText(double bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // Divides by 1024 up to TiB and keeps one decimal below 10 of a unit. For example, 3000000 bytes
  // is 2.86 MiB and shows as "2.9 MiB", while 700 bytes shows as "700 bytes".
  while (bytes >= 1024.0 && unit < 4) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, bytes < 10.0 && unit > 0 ? "%.1f %s" : "%.0f %s", bytes,
                units[unit]);
  return text;
}

std::string TooLarge(double bytes, const FileKind& kind) {
  return "it is " + SizeText(bytes) + ", more than the " +
         SizeText(static_cast<double>(kind.MaximumBytes)) + " " + kind.Name + " may be";
}

// Why a file of this mode is not read, or empty for a regular file.
std::string ModeRefusal(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (!S_ISREG(mode)) return "it is a device, a pipe or a socket, not a regular file";
  return "";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool Inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  // Every folder component must match and the path needs at least one more component. So the
  // folder itself is not inside, and /a/bc is not inside /a/b, as a text prefix test would allow.
  for (; f != folder.end(); ++f, ++p)
    if (p == path.end() || *f != *p) return false;
  return p != path.end();
}

}  // namespace

bool ReadLimitedFile(const std::string& path, const FileKind& kind, std::string* bytes,
                     std::string* error) {
  // Looked at before it is opened, so that opening a device has no effect of its own; opened
  // without waiting (a pipe with no writer would block), then looked at again in case it changed.
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (std::string refusal = ModeRefusal(before.st_mode); !refusal.empty()) {
    *error = refusal;
    return false;
  }
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (file.Get() < 0 || fstat(file.Get(), &opened) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (std::string refusal = ModeRefusal(opened.st_mode); !refusal.empty()) {
    *error = refusal;
    return false;
  }
  if (static_cast<std::uintmax_t>(opened.st_size) > kind.MaximumBytes) {
    *error = TooLarge(static_cast<double>(opened.st_size), kind);
    return false;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(opened.st_size));
  // Read to the end, which may lie beyond the size seen if the file grows meanwhile.
  for (;;) {
    const std::size_t had = text.size();
    // The string grows by one chunk before each read and then shrinks to what arrived. An
    // interrupted read is retried. The cap is checked after each chunk, so a file that keeps
    // growing is refused once it passes the cap.
    text.resize(had + kChunkBytes);
    const ssize_t got = read(file.Get(), text.data() + had, kChunkBytes);
    if (got < 0 && errno == EINTR) {
      text.resize(had);
      continue;
    }
    if (got < 0) {
      *error = std::strerror(errno);
      return false;
    }
    text.resize(had + static_cast<std::size_t>(got));
    if (got == 0) break;
    if (text.size() > kind.MaximumBytes) {
      *error = TooLarge(static_cast<double>(text.size()), kind);
      return false;
    }
  }
  *bytes = std::move(text);
  return true;
}

std::string PathInsideFolder(const std::string& folder, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec || folder.empty()) return "";
  const fs::path given(path);
  // A relative path is joined to the resolved folder before it is resolved, so "../x" lands
  // outside the folder and gives an empty answer.
  const fs::path full = fs::weakly_canonical(given.is_absolute() ? given : base / given, ec);
  if (ec || !Inside(base, full)) return "";
  return full.string();
}

}  // namespace apescene
