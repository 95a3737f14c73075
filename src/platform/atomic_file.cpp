#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"

namespace corvreel {
namespace {

constexpr mode_t kNewFileMode = 0644;

// Writes all of `bytes`, or returns the errno that stopped it (0 when all went out).
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

// Flushes the directory itself, so that the rename survives a power cut.
int SyncDirectory(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         const std::string& device) {
  const std::filesystem::path folder =
      path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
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
  error = SyncDirectory(folder);
  if (error != 0) ThrowErrno(error, device);
}

}  // namespace corvreel
