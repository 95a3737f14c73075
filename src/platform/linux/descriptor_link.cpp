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
#include <cstring>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// How long a write waits for a caller's line that takes nothing, as a modem's clear-to-send wait,
// where the line tells nothing of the caller's side.
constexpr double kWriteWaitSeconds = 7.0;
// How often a stalled write asks the system about a TCP caller's side.
constexpr double kPeerCheckSeconds = 1.0;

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

GoneCause CauseOfError(int error_number) {
  switch (error_number) {
    case ECONNRESET:
      return GoneCause::kReset;
    case EPIPE:
    case EIO:  // a terminal whose other side went
      return GoneCause::kClosed;
    case ETIMEDOUT:
      return GoneCause::kVanished;
    default:
      return GoneCause::kFailed;
  }
}

std::optional<LineGone> LineGoneCause(int fd, short revents) {
  if (revents & POLLNVAL) return LineGone{GoneCause::kFailed, EBADF};
  if (revents & POLLERR) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    return LineGone{CauseOfError(error), error};
  }
  if (revents & (POLLHUP | POLLRDHUP)) return LineGone{GoneCause::kClosed};
  return std::nullopt;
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
      telnet_(telnet),
      tcp_(TcpLine::For(out_.fd)) {
  if (!tcp_) return;
  tcp_->Take();
  peer_facts = [this] { return tcp_->Facts(); };
}

DescriptorLink::~DescriptorLink() {
  Close();
}

void DescriptorLink::Close() {
  if (tcp_) tcp_->GiveBack();
  CloseEnd(in_);
  CloseEnd(out_);
}

void DescriptorLink::LostCarrier(GoneCause cause, int error_number) {
  // Nothing comes back once the line is gone: the loss is final, and the error trap ends the
  // visit at once instead of retrying. The report's device names the cause.
  carrier_ = false;
  ThrowCallerGone(name_, cause, error_number != 0 ? std::strerror(error_number) : "");
}

void DescriptorLink::WaitForRoom(double stalled_since, double last_moment) {
  PeerWatch peer;
  for (;;) {
    if (HangupReceived()) LostCarrier(GoneCause::kHungUpByBbs);
    const double now = Now();
    // A caller too slow to take the screen by the visit's last moment has stopped reading.
    if (last_moment > 0 && now >= last_moment) LostCarrier(GoneCause::kStoppedReading);
    double wake = last_moment > 0 ? last_moment : now + kWriteWaitSeconds;
    const std::optional<PeerFacts> facts = peer_facts ? peer_facts() : std::nullopt;
    if (facts) {
      // The caller's side is asked again each second, and just when it would count as silent.
      if (peer.Silent(now, *facts)) LostCarrier(GoneCause::kNotAnswering);
      wake = std::min(wake, now + kPeerCheckSeconds);
      if (peer.SilentAt() > now) wake = std::min(wake, peer.SilentAt());
    } else {
      // A line that tells nothing of the other side: the modem's wait without progress.
      if (now >= stalled_since + kWriteWaitSeconds) LostCarrier(GoneCause::kStoppedReading);
      wake = std::min(wake, stalled_since + kWriteWaitSeconds);
    }
    pollfd ready{out_.fd, POLLOUT, 0};
    const int woke = poll(&ready, 1, static_cast<int>(std::ceil(std::max(wake - now, 0.0) * 1000)));
    if (woke < 0 && errno != EINTR) LostCarrier(GoneCause::kFailed, errno);
    if (woke <= 0) continue;
    if (const auto gone = LineGoneCause(out_.fd, ready.revents)) {
      LostCarrier(gone->cause, gone->error_number);
    }
    if (ready.revents & POLLOUT) return;
  }
}

void DescriptorLink::Write(std::string_view bytes) {
  if (!Carrier()) LostCarrier(GoneCause::kHungUpByBbs);
  const double started = Now();
  const double last_moment = write_limit_seconds_ > 0 ? started + write_limit_seconds_ : 0;
  while (!bytes.empty()) {
    const ssize_t done =
        out_.socket ? send(out_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                    : write(out_.fd, bytes.data(), bytes.size());
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      continue;
    }
    if (done < 0 && errno == EINTR) {
      if (HangupReceived()) LostCarrier(GoneCause::kHungUpByBbs);
      continue;
    }
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitForRoom(Now(), last_moment);
      continue;
    }
    const int error = done < 0 ? errno : EIO;
    LostCarrier(CauseOfError(error), error);
  }
}

std::size_t DescriptorLink::Waiting() {
  if (!Carrier()) LostCarrier(GoneCause::kHungUpByBbs);
  int count = 0;
  if (ioctl(in_.fd, FIONREAD, &count) == 0 && count > 0) return static_cast<std::size_t>(count);
  pollfd ready{in_.fd, POLLIN | POLLRDHUP, 0};
  if (poll(&ready, 1, 0) > 0) {
    if (const auto gone = LineGoneCause(in_.fd, ready.revents)) {
      LostCarrier(gone->cause, gone->error_number);
    }
    if (ready.revents & POLLIN) LostCarrier(GoneCause::kClosed);
  }
  return 0;
}

std::string DescriptorLink::Read(std::size_t n) {
  if (!Carrier()) LostCarrier(GoneCause::kHungUpByBbs);
  std::string bytes(n, '\0');
  for (;;) {
    const ssize_t got = in_.socket ? recv(in_.fd, bytes.data(), n, MSG_DONTWAIT)
                                   : read(in_.fd, bytes.data(), n);
    if (got > 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    if (got < 0 && errno == EINTR) {
      if (HangupReceived()) LostCarrier(GoneCause::kHungUpByBbs);
      continue;
    }
    // A wake-up with nothing to read is no hang-up.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
    // The end of the caller's bytes. A socket's close and half-close look the same from here
    // (its FIN): either way nothing more comes.
    if (got == 0) LostCarrier(GoneCause::kClosed);
    LostCarrier(CauseOfError(errno), errno);
  }
}

bool DescriptorLink::Carrier() {
  return carrier_ && !HangupReceived();
}

}  // namespace corvreel::linux_platform
