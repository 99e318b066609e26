/*
 * Replaces a file in its folder without ever writing through an existing name or link.
 * ReplaceFileText opens the folder once and does everything relative to that descriptor: it checks
 * the target without following links, optionally keeps a backup through KeepBackup, writes the
 * text to an exclusively created temporary file, flushes it and renames it over the target.
 * Descriptor closes each descriptor on every return path, so early failures leak none.
 */
#include "studio/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace apestudio {
namespace {

// After NAME.99.bak is taken, KeepBackup gives up with EEXIST.
constexpr int kMaximumBackups = 99;
// Only a clash with an existing name is retried; any other error stops at once.
constexpr int kTemporaryAttempts = 16;

// Owns one descriptor, or -1 for none, and closes it when destroyed or replaced.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes it; false when closing reports a failed write.
  bool Reset(int fd = -1) {
    // Holding nothing counts as a successful close.
    const bool closed = fd_ < 0 || close(fd_) == 0;
    fd_ = fd;
    return closed;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    // An interrupted write is retried; zero bytes written or any other error fails.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Each digit takes the low four bits of one random draw, so 16 digits carry 64 random bits.
std::string RandomHex(int digits) {
  std::random_device source;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < digits; ++i) text += kHex[source() & 0xF];
  return text;
}

// Creates `name` in `folder` exclusively (never through an existing name or link).
int CreateExclusively(int folder, const std::string& name, mode_t mode) {
  return openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Keeps the file `name` as it is now under a new backup name: a second name for the same file
// where the file system allows it, else a copy.
bool KeepBackup(int folder, const std::string& name, mode_t mode, std::string* backup_name) {
  for (int n = 1; n <= kMaximumBackups; ++n) {
    // For the name a.txt this gives a.txt.bak, then a.txt.2.bak, a.txt.3.bak and so on.
    const std::string backup = name + (n == 1 ? "" : "." + std::to_string(n)) + ".bak";
    // A hard link keeps the file's current content under the backup name without copying, and the
    // later rename leaves it untouched.
    if (linkat(folder, name.c_str(), folder, backup.c_str(), 0) == 0) {
      *backup_name = backup;
      return true;
    }
    // The name is taken, so the next number is tried. Any other link failure falls through to a
    // byte copy.
    if (errno == EEXIST) continue;
    const Descriptor from(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Descriptor to(CreateExclusively(folder, backup, mode));
    // The name can also be taken when the copy is created; that moves on to the next number too.
    if (to.Get() < 0 && errno == EEXIST) continue;
    if (from.Get() < 0 || to.Get() < 0) return false;
    char buffer[1 << 16];
    for (ssize_t got; (got = read(from.Get(), buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 || !WriteAll(to.Get(), buffer, static_cast<std::size_t>(got))) return false;
    }
    // The copy is flushed and closed before the target is replaced, and a failed close counts as a
    // failed backup.
    if (fsync(to.Get()) != 0 || !to.Reset()) return false;
    *backup_name = backup;
    return true;
  }
  // Every numbered name exists, so the caller's message reports EEXIST.
  errno = EEXIST;
  return false;
}

}  // namespace

bool ReplaceFileText(const std::filesystem::path& target, const std::string& shown_name,
                     const std::string& text, bool backup, std::string* backup_name,
                     std::string* error) {
  const auto fail = [&](const std::string& what) {
    *error = "cannot write " + shown_name + ": " + what;
    return false;
  };
  const Descriptor folder(open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return fail(std::strerror(errno));
  const std::string name = target.filename().string();
  struct stat existing {};
  // AT_SYMLINK_NOFOLLOW makes a symbolic link at the target stat as a link, which the next check
  // refuses. Any failing fstatat is treated as no file.
  const bool exists = fstatat(folder.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return fail("it is not a regular file");
  // Masking with 07777 keeps the permission and special bits, for example 0644, and drops the file
  // type.
  const mode_t mode = exists ? existing.st_mode & 07777 : 0666;  // new files: 0666 less the umask
  if (exists && backup && !KeepBackup(folder.Get(), name, mode, backup_name))
    return fail(std::string("cannot keep a backup (") + std::strerror(errno) + ")");

  std::string temporary;
  Descriptor out;
  for (int attempt = 0; attempt < kTemporaryAttempts && out.Get() < 0; ++attempt) {
    // For example ".a.txt.<16 hex digits>.tmp", made in the target's folder so the rename stays
    // within one file system.
    temporary = "." + name + "." + RandomHex(16) + ".tmp";
    out.Reset(CreateExclusively(folder.Get(), temporary, mode));
    if (out.Get() < 0 && errno != EEXIST) break;
  }
  if (out.Get() < 0) return fail(std::strerror(errno));
  // An existing file keeps its permissions (the umask narrowed the new one's).
  const bool written = (!exists || fchmod(out.Get(), mode) == 0) &&
                       WriteAll(out.Get(), text.data(), text.size()) && fsync(out.Get()) == 0;
  // Saved because closing the descriptor below may overwrite errno.
  const int write_errno = errno;
  // On any failure the temporary file is removed. The message gives the close error when the
  // writing itself succeeded.
  if (!out.Reset() || !written) {
    unlinkat(folder.Get(), temporary.c_str(), 0);
    return fail(std::strerror(written ? errno : write_errno));
  }
  // Within one folder, rename swaps the name in one step, so readers see either the old file or
  // the complete new one.
  if (renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0) {
    const int rename_errno = errno;
    unlinkat(folder.Get(), temporary.c_str(), 0);
    return fail(std::strerror(rename_errno));
  }
  // Flushing the folder records the rename on disk. Its result is not checked, since the
  // replacement has already happened.
  fsync(folder.Get());
  return true;
}

}  // namespace apestudio
