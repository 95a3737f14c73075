/*
 * Writes a message to standard error only when that descriptor is open and is not the same file as
 * standard input or output. Partial writes are continued and interrupted writes retried.
 */
#include "platform/standard_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvreel {
namespace {

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return false;
  // Device and inode together identify one file.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

void TellStandardError(std::string_view text) {
  struct stat info {};
  if (::fstat(STDERR_FILENO, &info) != 0) return;
  if (SameFile(STDERR_FILENO, STDOUT_FILENO) || SameFile(STDERR_FILENO, STDIN_FILENO)) return;
  while (!text.empty()) {
    const ssize_t done = ::write(STDERR_FILENO, text.data(), text.size());
    if (done < 0 && errno == EINTR) continue;
    // A write of zero bytes, or any other error, drops the rest unsent.
    if (done <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace corvreel
