#include "platform/linux/descriptor_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// How long a write waits for a caller's line that takes nothing, as a modem's clear-to-send wait,
// where the line tells nothing of the caller's side.
constexpr double kWriteWaitSeconds = 7.0;
// How often the caller's side of a TCP line is asked while anything waits for it.
constexpr double kPeerCheckSeconds = 1.0;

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
    : CallerLine(std::move(name)),
      in_(OpenEnd(in_fd, O_RDONLY)),
      out_(out_fd == in_fd && in_.socket ? in_ : OpenEnd(out_fd, O_WRONLY)),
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

bool DescriptorLink::Carrier() {
  return !gone() && !HangupReceived();
}

ssize_t DescriptorLink::WriteSome(std::string_view bytes) {
  const ssize_t done = out_.socket
                           ? send(out_.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                           : write(out_.fd, bytes.data(), bytes.size());
  // Something now waits for the caller's side: the waiter asks after it soon.
  if (done > 0 && peer_facts && look_at_ < 0) look_at_ = MonotonicNow() + kPeerCheckSeconds;
  return done;
}

ssize_t DescriptorLink::ReadSome(char* into, std::size_t n) {
  return in_.socket ? recv(in_.fd, into, n, MSG_DONTWAIT) : read(in_.fd, into, n);
}

bool DescriptorLink::AskFarSide(double now) {
  const std::optional<PeerFacts> facts = peer_facts();
  look_at_ = -1;
  if (!facts) return false;
  if (peer_.Silent(now, *facts)) {
    Gone(GoneCause::kVanished, "its side acknowledged nothing for " +
                                   std::to_string(static_cast<int>(facts->since_last_ack)) + " s");
  }
  if (facts->pending) {
    // Asked again each second while anything waits for the caller's side, and just when it
    // would count as silent.
    look_at_ = now + kPeerCheckSeconds;
    if (peer_.SilentAt() > now) look_at_ = std::min(look_at_, peer_.SilentAt());
  }
  return true;
}

void DescriptorLink::LookAtFarSide() {
  if (!peer_facts || look_at_ < 0) return;
  const double now = MonotonicNow();
  if (now >= look_at_) AskFarSide(now);
}

double DescriptorLink::NextLookIn() {
  return look_at_ < 0 ? -1 : std::max(look_at_ - MonotonicNow(), 0.0);
}

void DescriptorLink::WaitForRoom(double last_moment) {
  const double stalled_since = MonotonicNow();
  for (;;) {
    const double now = MonotonicNow();
    // A caller too slow to take the screen by the visit's last moment has stopped reading.
    if (last_moment > 0 && now >= last_moment) Gone(GoneCause::kStoppedReading);
    double wake = last_moment > 0 ? last_moment : now + kWriteWaitSeconds;
    if (peer_facts && AskFarSide(now)) {
      if (look_at_ >= 0) wake = std::min(wake, look_at_);
    } else {
      // A line that tells nothing of the other side: the modem's wait without progress.
      if (now >= stalled_since + kWriteWaitSeconds) Gone(GoneCause::kStoppedReading);
      wake = std::min(wake, stalled_since + kWriteWaitSeconds);
    }
    pollfd ready{out_.fd, POLLOUT, 0};
    const int woke = poll(&ready, 1, static_cast<int>(std::ceil(std::max(wake - now, 0.0) * 1000)));
    if (woke < 0 && errno != EINTR) Gone(LineGone{GoneCause::kFailed, errno});
    if (woke <= 0) {
      ThrowIfGone();
      continue;
    }
    if (const auto end = LineGoneCause(out_.fd, ready.revents)) Gone(*end);
    if (ready.revents & POLLOUT) return;
  }
}

}  // namespace corvreel::linux_platform
