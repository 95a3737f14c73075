/*
 * The caller's line on a pair of file descriptors, one read and one written. Every call first
 * checks HangupReceived(). A hang-up, or input or output that has ended, clears carrier_ and
 * throws a Failure, so Carrier() stays false afterwards. Write loops until every byte is taken,
 * and Waiting never blocks. Close leaves both descriptors open.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

StdioLink::StdioLink(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

void StdioLink::LostCarrier(const char* why) {
  carrier_ = false;
  throw Failure(code::kDeviceIo, "STDIO", why);
}

void StdioLink::Write(std::string_view bytes) {
  if (HangupReceived()) LostCarrier("the BBS hung up");
  while (!bytes.empty()) {
    const ssize_t done = write(out_fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) {
      if (HangupReceived()) LostCarrier("the BBS hung up");
      continue;
    }
    // A result of zero, or an error other than EINTR, ends the visit. A partial write drops the
    // bytes taken and loops for the rest.
    if (done <= 0) LostCarrier("the caller's output is gone");
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

std::size_t StdioLink::Waiting() {
  if (HangupReceived()) LostCarrier("the BBS hung up");
  pollfd ready{in_fd_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return 0;
  int count = 0;
  if (ioctl(in_fd_, FIONREAD, &count) != 0 || count <= 0) {
    // poll reported the input readable, hung up or in error, yet no bytes wait: the input has
    // ended.
    if (ready.revents & (POLLIN | POLLHUP | POLLERR)) LostCarrier("the caller's input ended");
    return 0;
  }
  return static_cast<std::size_t>(count);
}

std::string StdioLink::Read(std::size_t n) {
  std::string bytes(n, '\0');
  ssize_t got;
  do {
    got = read(in_fd_, bytes.data(), n);
  } while (got < 0 && errno == EINTR && !HangupReceived());
  if (got <= 0) LostCarrier("the caller's input ended");
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

bool StdioLink::Carrier() { return carrier_ && !HangupReceived(); }

void StdioLink::Close() {}

}  // namespace corvreel::linux_platform
