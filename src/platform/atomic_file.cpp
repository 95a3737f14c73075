#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/ascii_case.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace corvreel {
namespace {

constexpr std::string_view kTemporaryEnd = ".XXXXXX";  // mkstemp fills in the six X

// The hidden temporary name that replacing `name` writes: "." + name + ".XXXXXX".
std::string TemporaryPattern(std::string_view name) {
  return "." + std::string(name) + std::string(kTemporaryEnd);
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

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

// Writes `content` beside `path` under a new hidden temporary name, which it returns, flushed and
// closed. On failure the temporary is removed and a Failure thrown.
std::string WriteBeside(const std::filesystem::path& path, std::string_view content,
                        const std::string& device) {
  std::string temporary = (FolderOf(path) / TemporaryPattern(path.filename().string())).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) ThrowErrno(errno, device);

  // A file replaced keeps its group and permissions (and its owner, where this user may give
  // it), so other nodes' users can still use it; a new one is made as any file is, under the
  // umask and in a setgid directory's group (which mkstemp gives it already). A group this user
  // may not give leaves the file in this user's: the data goes first.
  struct stat old_file {};
  const bool replacing = ::stat(path.c_str(), &old_file) == 0;
  if (replacing) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 &&
        (made.st_uid != old_file.st_uid || made.st_gid != old_file.st_gid) &&
        ::fchown(fd, old_file.st_uid, old_file.st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid);
    }
  }
  const mode_t mode = replacing ? (old_file.st_mode & 07777) : Umasked(kNewFileMode);
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, content);
  // The data reaches the disk before the name does: a power cut never leaves the new name on
  // a file whose bytes were lost.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowErrno(error, device);
  }
  return temporary;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         const std::string& device) {
  PreparedFile file(path, content, device);
  file.Install();
  file.FlushFolder();
}

PreparedFile::PreparedFile(const std::filesystem::path& path, std::string_view content,
                           const std::string& device)
    : path_(path), temporary_(WriteBeside(path, content, device)), device_(device) {}

PreparedFile::~PreparedFile() {
  if (!installed_) ::unlink(temporary_.c_str());
}

void PreparedFile::Install() {
  if (installed_) return;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) ThrowErrno(errno, device_);
  installed_ = true;
}

void PreparedFile::FlushFolder() {
  if (installed_) corvreel::FlushFolder(FolderOf(path_), device_);
}

int FlushFolderError(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

void FlushFolder(const std::filesystem::path& folder, const std::string& device) {
  const int error = FlushFolderError(folder);
  if (error != 0) ThrowErrno(error, device);
}

void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::string& device) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, device);
  FlushFolder(FolderOf(to), device);
  std::error_code error;
  if (!std::filesystem::equivalent(FolderOf(from), FolderOf(to), error)) {
    FlushFolder(FolderOf(from), device);
  }
}

void MakeFolders(const std::filesystem::path& path, const std::string& device) {
  std::error_code error;
  if (path.empty() || std::filesystem::is_directory(path, error)) return;
  MakeFolders(path.parent_path(), device);
  if (!std::filesystem::create_directory(path, error) && error) ThrowErrno(error.value(), device);
  FlushFolder(FolderOf(path), device);
}

std::error_code RemoveDurably(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::remove(path, error) || error) return error;
  if (const int failed = FlushFolderError(FolderOf(path)); failed != 0) {
    error.assign(failed, std::generic_category());
  }
  return error;
}

int RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                              std::initializer_list<std::string_view> names, int older_than) {
  namespace fs = std::filesystem;
  const fs::path where = folder.empty() ? fs::path(".") : folder;
  int removed = 0;
  std::error_code error;
  for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
    const std::string file = it->path().filename().string();
    bool ours = false;
    for (const std::string_view name : names) ours = ours || IsTemporaryOf(file, name);
    if (!ours) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (older_than > 0 && info.st_mtime + older_than > ::time(nullptr)) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace corvreel
