#include "platform/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/failure.h"
#include "platform/file_ops.h"

namespace corvreel {
namespace {

constexpr off_t kLockByte = 0;     // held by the node that has the lock
constexpr off_t kWaitingByte = 1;  // shared by the nodes waiting for it

struct flock Region(short type, off_t byte) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = byte;
  region.l_len = 1;
  return region;
}

// Open-file-description locks belong to this open of the file, not to the process: two holders
// in one process exclude each other, and closing some other descriptor of the file does not drop
// the lock. A kernel without them gets the classic per-process lock. Returns 0 or the errno.
int SetLock(int fd, short type, off_t byte) {
  for (;;) {
    struct flock region = Region(type, byte);
    if (::fcntl(fd, F_OFD_SETLK, &region) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EINVAL) return errno;
    region = Region(type, byte);
    if (::fcntl(fd, F_SETLK, &region) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int OpenLockFile(const std::filesystem::path& path, const std::string& device) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno(errno, device);
  return fd;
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

HeldFile::HeldFile(HeldFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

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
  const int fd = OpenLockFile(path, device);
  const int error = SetLock(fd, F_WRLCK, kLockByte);
  if (error == 0) return RecordLock(fd);
  ::close(fd);
  if (error == EAGAIN || error == EACCES) return std::nullopt;
  ThrowErrno(error, device);
}

bool RecordLock::OthersWaiting(const std::filesystem::path& path, const std::string& device) {
  const int fd = OpenLockFile(path, device);
  struct flock region = Region(F_WRLCK, kWaitingByte);
  int result = ::fcntl(fd, F_OFD_GETLK, &region);
  if (result != 0 && errno == EINVAL) {
    region = Region(F_WRLCK, kWaitingByte);
    result = ::fcntl(fd, F_GETLK, &region);
  }
  const int error = result == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) ThrowErrno(error, device);
  return region.l_type != F_UNLCK;
}

WaitingMark WaitingMark::Take(const std::filesystem::path& path, const std::string& device) {
  const int fd = OpenLockFile(path, device);
  // Shared: any number of nodes stand waiting at once. Only an old node's lock of the whole file
  // can refuse it; the node then simply waits unmarked.
  const int error = SetLock(fd, F_RDLCK, kWaitingByte);
  if (error != 0 && error != EAGAIN && error != EACCES) {
    ::close(fd);
    ThrowErrno(error, device);
  }
  return WaitingMark(fd);
}

}  // namespace corvreel
