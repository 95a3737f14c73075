#include "platform/linux/descriptor_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// How long a write waits for a caller's line that takes nothing, as a modem's clear-to-send wait.
constexpr double kWriteWaitSeconds = 7.0;

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

bool IsSocket(int fd) {
  return DescribeDescriptor(fd) == "a connected socket";
}

std::string DescribeDescriptor(long handle) {
  if (handle < 0 || handle > INT_MAX) return "not open";
  const int fd = static_cast<int>(handle);
  struct stat status {};
  if (fstat(fd, &status) != 0) return "not open";
  if (S_ISSOCK(status.st_mode)) {
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
    length = sizeof listening;
    getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length);
    sockaddr_storage peer{};
    socklen_t peer_length = sizeof peer;
    if (type != SOCK_STREAM) return "a datagram socket";
    if (listening) return "a listening socket";
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
      return "an unconnected socket";
    }
    return "a connected socket";
  }
  if (isatty(fd)) return "a terminal";
  if (S_ISFIFO(status.st_mode)) return "a pipe";
  if (S_ISDIR(status.st_mode)) return "a directory";
  return "a file";
}

std::string LineGoneCause(int fd, short revents) {
  if (revents & POLLNVAL) return "closed under the door";
  if (revents & POLLERR) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == ECONNRESET) {
      return "reset by the caller";
    }
    return "broken";
  }
  if (revents & (POLLHUP | POLLRDHUP)) return "closed by the caller";
  return {};
}

DescriptorLink::End DescriptorLink::OpenEnd(int fd, int access) {
  End end;
  end.fd = fd;
  end.socket = IsSocket(fd);
  if (end.socket || fd < 0) return end;  // sockets are asked not to block call by call
  // A descriptor of the door's own on the same terminal or pipe, so that making it non-blocking
  // leaves the BBS's descriptor (which it shares the open file with) as it was.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own >= 0) {
    end.fd = own;
    end.own = true;
    return end;
  }
  // No reopening (an anonymous file): non-blocking for the visit, its flags given back after.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
    end.restore_flags = flags;
  }
  return end;
}

void DescriptorLink::CloseEnd(End& end) {
  if (end.own) close(end.fd);
  if (end.restore_flags >= 0) fcntl(end.fd, F_SETFL, end.restore_flags);
  end = End{};
}

DescriptorLink::DescriptorLink(int in_fd, int out_fd, std::string name, bool telnet)
    : in_(OpenEnd(in_fd, O_RDONLY)),
      out_(out_fd == in_fd && in_.socket ? in_ : OpenEnd(out_fd, O_WRONLY)),
      name_(std::move(name)),
      telnet_(telnet) {}

DescriptorLink::~DescriptorLink() {
  Close();
}

void DescriptorLink::Close() {
  CloseEnd(in_);
  CloseEnd(out_);
}

void DescriptorLink::LostCarrier(const std::string& why) {
  // Nothing comes back once the line is gone: the loss is final, and the error trap ends the
  // visit at once instead of retrying. The report's device names the cause.
  carrier_ = false;
  Failure gone(code::kDeviceTimeout, name_ + " " + why, name_ + ": " + why);
  gone.caller_gone = true;
  throw gone;
}

bool DescriptorLink::WaitForRoom(double give_up_at) {
  for (;;) {
    if (HangupReceived()) LostCarrier("hung up by the BBS");
    const double left = give_up_at - Now();
    if (left <= 0) return false;
    pollfd ready{out_.fd, POLLOUT, 0};
    const int woke = poll(&ready, 1, static_cast<int>(std::ceil(left * 1000.0)));
    if (woke < 0 && errno == EINTR) continue;
    if (woke <= 0) return woke == 0 ? false : true;
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      LostCarrier(LineGoneCause(out_.fd, ready.revents));
    }
    return true;
  }
}

void DescriptorLink::Write(std::string_view bytes) {
  if (!Carrier()) LostCarrier("hung up by the BBS");
  const double started = Now();
  const double last_moment =
      write_limit_seconds_ > 0 ? started + std::max(write_limit_seconds_, 0.0) : 0;
  double stalled_since = started;
  while (!bytes.empty()) {
    const ssize_t done =
        out_.socket ? send(out_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                    : write(out_.fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      stalled_since = Now();
      continue;
    }
    if (done < 0 && errno == EINTR) {
      if (HangupReceived()) LostCarrier("hung up by the BBS");
      continue;
    }
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The caller is not reading: the modem's wait, but never past the visit's last moment.
      double give_up_at = stalled_since + kWriteWaitSeconds;
      if (last_moment > 0) give_up_at = std::min(give_up_at, last_moment);
      if (!WaitForRoom(give_up_at)) LostCarrier("not reading: the output stood still");
      continue;
    }
    if (done < 0 && errno == ECONNRESET) LostCarrier("reset by the caller");
    if (done < 0 && errno == EPIPE) LostCarrier("closed by the caller");
    LostCarrier("gone: the output failed");
  }
}

std::size_t DescriptorLink::Waiting() {
  if (!Carrier()) LostCarrier("hung up by the BBS");
  int count = 0;
  if (ioctl(in_.fd, FIONREAD, &count) == 0 && count > 0) return static_cast<std::size_t>(count);
  pollfd ready{in_.fd, POLLIN | POLLRDHUP, 0};
  if (poll(&ready, 1, 0) > 0) {
    const std::string cause = LineGoneCause(in_.fd, ready.revents);
    if (!cause.empty()) LostCarrier(cause);
    if (ready.revents & POLLIN) LostCarrier("closed by the caller");
  }
  return 0;
}

std::string DescriptorLink::Read(std::size_t n) {
  if (!Carrier()) LostCarrier("hung up by the BBS");
  std::string bytes(n, '\0');
  for (;;) {
    const ssize_t got = in_.socket ? recv(in_.fd, bytes.data(), n, MSG_DONTWAIT)
                                   : read(in_.fd, bytes.data(), n);
    if (got > 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (got < 0 && errno == EINTR) {
      if (HangupReceived()) LostCarrier("hung up by the BBS");
      continue;
    }
    // A wake-up with nothing to read is no hang-up.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
    // The end of the caller's bytes. A socket's close and half-close look the same from here
    // (its FIN): either way nothing more comes.
    if (got == 0) LostCarrier("closed by the caller");
    if (errno == ECONNRESET) LostCarrier("reset by the caller");
    if (errno == EIO) LostCarrier("closed by the caller");  // a terminal whose other side went
    LostCarrier("gone: the input failed");
  }
}

bool DescriptorLink::Carrier() {
  return carrier_ && !HangupReceived();
}

}  // namespace corvreel::linux_platform
