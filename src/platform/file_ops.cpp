/*
 * Builds small file operations on raw descriptors. Exclusive creation writes and fsyncs its file,
 * and removes it on failure. Appending adds one line under O_APPEND, first ending a last line that
 * lacks its LF. ReadUpTo gives reads bounded by a byte count, and a private read proceeds only
 * after fstat shows the file belongs to this user alone. Umasked reads the umask without changing
 * it where the kernel shows it. Outside files are opened with O_NOFOLLOW and O_NONBLOCK, so a
 * link, pipe or device cannot stall a reader.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace corvreel {
namespace {

// Reads up to `limit` bytes from `fd`.
std::string ReadUpTo(int fd, std::size_t limit) {
  // The buffer is sized to limit up front and cut to what arrived; end of file or an error other
  // than EINTR ends the loop with the bytes read so far.
  std::string bytes(limit, '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

// Whether the file at `fd` ends without a line end.
bool EndsMidLine(int fd) {
  struct stat about {};
  // An empty file, or one fstat cannot describe, counts as ending on a line, so no LF is added.
  if (::fstat(fd, &about) != 0 || about.st_size == 0) return false;
  char last = '\n';
  // pread reads the last byte at its offset without moving the file position.
  return ::pread(fd, &last, 1, about.st_size - 1) == 1 && last != '\n';
}

}  // namespace

mode_t Umasked(mode_t mode) {
  // The kernel shows the umask in the process's status without changing it; a kernel too old
  // for that has it read by setting it and putting it back (no other thread makes files).
  if (const auto status = ReadAtMost("/proc/self/status", 8192)) {
    constexpr std::string_view kField = "\nUmask:\t";
    if (const std::size_t at = status->find(kField); at != std::string::npos) {
      mode_t mask = 0;
      // The value is octal: "0022" gives 0, 0, 2, then 2*8+2 = 18 (022), and 0666 & ~022 is 0644.
      // The newline at the front of kField ties the match to the start of a line.
      for (std::size_t i = at + kField.size(); i < status->size(); ++i) {
        const char digit = (*status)[i];
        if (digit < '0' || digit > '7') break;
        mask = mask * 8 + static_cast<mode_t>(digit - '0');
      }
      return mode & ~mask;
    }
  }
  // umask can only be read by setting it, so 022 is set and the old value is put straight back.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mode & ~mask;
}

bool CreateNewFile(const std::filesystem::path& path, std::string_view content, mode_t mode,
                   const std::string& device) {
  // O_EXCL fails with EEXIST when the name exists, and that is returned as false with nothing
  // changed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    ThrowFileErrno(errno, path, device);
  }
  int error = WriteAll(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // A file made here but not fully written and flushed is removed, so no partial file stays.
  if (error != 0) {
    ::unlink(path.c_str());
    ThrowErrno(error, device);
  }
  return true;
}

void AppendLine(const std::filesystem::path& path, std::string_view line,
                const std::string& device) {
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  bool made = false;
  // A missing file is made with O_EXCL so that made is true only for the process that created it;
  // if another process made it in between, EEXIST falls back to opening that file.
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) ThrowFileErrno(errno, path, device);
  // For a file ending "abc" with no LF and a line "x\n", the bytes "\nx\n" go out as one buffer,
  // giving "abc\nx\n".
  const std::string whole = (EndsMidLine(fd) ? "\n" : "") + std::string(line);
  int error = WriteAll(fd, whole);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // A file made here has its name flushed as well as its line.
  if (error == 0 && made) {
    // A path without a folder part has "." flushed as its folder.
    error = FlushFolderError(path.parent_path().empty() ? "." : path.parent_path());
  }
  if (error != 0) ThrowErrno(error, device);
}

std::optional<std::string> ReadAtMost(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat about {};
  std::optional<std::string> bytes;
  // Asking for limit + 1 bytes lets a caller tell a longer file (limit + 1 bytes come back) from
  // one exactly limit long; a non-regular file yields nullopt rather than an empty string.
  if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode)) bytes = ReadUpTo(fd, limit + 1);
  ::close(fd);
  return bytes;
}

PrivateRead ReadPrivateFile(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {std::nullopt, std::strerror(errno)};
  struct stat about {};
  PrivateRead read;
  if (::fstat(fd, &about) != 0) {
    read.fault = std::strerror(errno);
  } else if (!S_ISREG(about.st_mode)) {
    read.fault = "not an ordinary file";
  } else if ((about.st_mode & 077) != 0) {
    read.fault = "others may read it (chmod 600 it)";
  } else if (about.st_uid != ::geteuid()) {
    read.fault = "it belongs to another user";
  } else {
    read.bytes = ReadUpTo(fd, limit);
  }
  ::close(fd);
  return read;
}

}  // namespace corvreel
