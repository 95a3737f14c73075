#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/failure.h"
#include "platform/files.h"

namespace corvreel {
namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr std::string_view kTemporaryEnd = ".XXXXXX";  // mkstemp fills in the six X

// The hidden temporary name that replacing `name` writes: "." + name + ".XXXXXX".
std::string TemporaryPattern(std::string_view name) {
  return "." + std::string(name) + std::string(kTemporaryEnd);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether `file` is a temporary that replacing `name` (any letter case) may have left.
bool IsTemporaryOf(std::string_view file, std::string_view name) {
  const std::size_t suffix = kTemporaryEnd.size() - 1;  // the six characters mkstemp chose
  if (file.size() != 1 + name.size() + 1 + suffix || file.front() != '.') return false;
  if (!SameIgnoringCase(file.substr(1, name.size()), name) || file[1 + name.size()] != '.') {
    return false;
  }
  for (const char c : file.substr(file.size() - suffix)) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

// Flushes the directory itself, so that the rename survives a power cut.
int SyncDirectory(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// Writes `content` beside `path`, flushed and closed, and renames it into place. On failure the
// temporary is removed and a Failure thrown.
void WriteBesideAndRename(const std::filesystem::path& path, std::string_view content,
                          const std::string& device) {
  std::string temporary = (FolderOf(path) / TemporaryPattern(path.filename().string())).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) ThrowErrno(errno, device);

  // The new file keeps the old one's permissions, so other nodes' users can still read it.
  struct stat old_file {};
  const mode_t mode =
      ::stat(path.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777) : kNewFileMode;
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowErrno(error, device);
  }
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         const std::string& device) {
  WriteBesideAndRename(path, content, device);
  const int error = SyncDirectory(FolderOf(path));
  if (error != 0) ThrowErrno(error, device);
}

int RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> names,
                              std::chrono::seconds older_than) {
  namespace fs = std::filesystem;
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  const std::time_t now = std::time(nullptr);
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    bool ours = false;
    for (const std::string_view name : names) ours = ours || IsTemporaryOf(file, name);
    if (!ours) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (older_than.count() > 0 && now - info.st_mtime < older_than.count()) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace corvreel
