#include "platform/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/failure.h"

namespace corvreel {
namespace {

// Asks for a write lock on the whole file without waiting. Open-file-description locks belong to
// this open of the file, not to the process: two holders in one process exclude each other, and
// closing some other descriptor of the file does not drop the lock. A kernel without them gets
// the classic per-process lock.
int TryWriteLock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return 0;
  if (errno != EINVAL) return errno;
  whole.l_pid = 0;
  return ::fcntl(fd, F_SETLK, &whole) == 0 ? 0 : errno;
}

// Asks whether a write lock on the whole file would be refused, without taking it.
int TestWriteLock(int fd, bool& held) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;
  int result = ::fcntl(fd, F_OFD_GETLK, &whole);
  if (result != 0 && errno == EINVAL) {
    whole = {};
    whole.l_type = F_WRLCK;
    result = ::fcntl(fd, F_GETLK, &whole);
  }
  if (result != 0) return errno;
  held = whole.l_type != F_UNLCK;
  return 0;
}

}  // namespace

std::optional<bool> RecordLock::HeldElsewhere(const std::filesystem::path& path,
                                              const std::string& device) {
  int fd;
  do {
    // Read-only: a test of the lock needs no write access, and the file is neither made nor
    // changed.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENOENT) return std::nullopt;
  if (fd < 0) ThrowErrno(errno, device);
  bool held = false;
  int error;
  do {
    error = TestWriteLock(fd, held);
  } while (error == EINTR);
  ::close(fd);
  if (error != 0) ThrowErrno(error, device);
  return held;
}

std::optional<RecordLock> RecordLock::TryExclusive(const std::filesystem::path& path,
                                                   const std::string& device) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno, device);
  int error;
  do {
    error = TryWriteLock(fd);
  } while (error == EINTR);
  if (error == 0) return RecordLock(fd);
  ::close(fd);
  if (error == EAGAIN || error == EACCES) return std::nullopt;
  ThrowErrno(error, device);
}

RecordLock::RecordLock(RecordLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RecordLock::~RecordLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvreel
