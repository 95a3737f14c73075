#include "platform/linux/descriptor_link.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// How long a write waits for a caller's line that takes nothing, as a modem's clear-to-send wait.
constexpr int kWriteWaitMilliseconds = 7000;

}  // namespace

bool IsSocket(int fd) {
  struct stat status {};
  int type = 0;
  socklen_t length = sizeof type;
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode) &&
         getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

DescriptorLink::DescriptorLink(int in_fd, int out_fd, std::string name, bool telnet)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      name_(std::move(name)),
      telnet_(telnet),
      socket_(IsSocket(out_fd)) {}

void DescriptorLink::LostCarrier(const char* why) {
  // Nothing comes back once the BBS has closed the line: the loss is final, and the error trap
  // ends the visit at once instead of retrying.
  carrier_ = false;
  Failure gone(code::kDeviceTimeout, name_, why);
  gone.caller_gone = true;
  throw gone;
}

void DescriptorLink::Write(std::string_view bytes) {
  if (!Carrier()) LostCarrier("the BBS hung up");
  while (!bytes.empty()) {
    const ssize_t done = socket_ ? send(out_fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                 : write(out_fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) {
      if (HangupReceived()) LostCarrier("the BBS hung up");
      continue;
    }
    if (done < 0 && errno == EAGAIN) {
      pollfd ready{out_fd_, POLLOUT, 0};
      const int woke = poll(&ready, 1, kWriteWaitMilliseconds);
      if (woke == 0) throw Failure(code::kDeviceTimeout, name_, "the caller's output is stuck");
      if (woke > 0 && (ready.revents & (POLLERR | POLLHUP))) {
        LostCarrier("the caller's output is gone");
      }
      continue;
    }
    if (done <= 0) LostCarrier("the caller's output is gone");
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

std::size_t DescriptorLink::Waiting() {
  if (!Carrier()) LostCarrier("the BBS hung up");
  pollfd ready{in_fd_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return 0;
  int count = 0;
  if (ioctl(in_fd_, FIONREAD, &count) != 0 || count <= 0) {
    // Readable with nothing to read: the end of the caller's input.
    if (ready.revents & (POLLIN | POLLHUP | POLLERR)) LostCarrier("the caller's input ended");
    return 0;
  }
  return static_cast<std::size_t>(count);
}

std::string DescriptorLink::Read(std::size_t n) {
  std::string bytes(n, '\0');
  ssize_t got;
  do {
    got = read(in_fd_, bytes.data(), n);
  } while (got < 0 && errno == EINTR && !HangupReceived());
  if (got <= 0) LostCarrier("the caller's input ended");
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

bool DescriptorLink::Carrier() {
  return carrier_ && !HangupReceived();
}

}  // namespace corvreel::linux_platform
