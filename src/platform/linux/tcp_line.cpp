#include "platform/linux/tcp_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace corvreel::linux_platform {
namespace {

bool Get(int fd, int level, int name, int& value) {
  socklen_t length = sizeof value;
  return getsockopt(fd, level, name, &value, &length) == 0;
}

void Set(int fd, int level, int name, int value) {
  // A system that refuses one leaves the door with the line's stall rules alone.
  setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

std::optional<TcpLine> TcpLine::For(int fd) {
  int type = 0;
  int protocol = 0;
  if (fd < 0 || !Get(fd, SOL_SOCKET, SO_TYPE, type) || type != SOCK_STREAM ||
      !Get(fd, SOL_SOCKET, SO_PROTOCOL, protocol) || protocol != IPPROTO_TCP) {
    return std::nullopt;
  }
  return TcpLine(fd);
}

bool TcpLine::Read(Options& options) const {
  return Get(fd_, SOL_SOCKET, SO_KEEPALIVE, options.keep_alive) &&
         Get(fd_, IPPROTO_TCP, TCP_KEEPIDLE, options.idle) &&
         Get(fd_, IPPROTO_TCP, TCP_KEEPINTVL, options.interval) &&
         Get(fd_, IPPROTO_TCP, TCP_KEEPCNT, options.count) &&
         Get(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, options.user_timeout) &&
         Get(fd_, SOL_SOCKET, SO_OOBINLINE, options.urgent_inline);
}

void TcpLine::Write(const Options& options) const {
  Set(fd_, IPPROTO_TCP, TCP_KEEPIDLE, options.idle);
  Set(fd_, IPPROTO_TCP, TCP_KEEPINTVL, options.interval);
  Set(fd_, IPPROTO_TCP, TCP_KEEPCNT, options.count);
  Set(fd_, IPPROTO_TCP, TCP_USER_TIMEOUT, options.user_timeout);
  Set(fd_, SOL_SOCKET, SO_KEEPALIVE, options.keep_alive);
  Set(fd_, SOL_SOCKET, SO_OOBINLINE, options.urgent_inline);
}

void TcpLine::Take() {
  Options found;
  if (bbs_ || !Read(found)) return;
  bbs_ = found;
  // Urgent data stays in the stream: a telnet client's Synch (IAC DM sent urgent) would
  // otherwise leave its IAC alone in the stream, to swallow the caller's next key.
  Write({.keep_alive = 1,
         .idle = kKeepAliveIdleSeconds,
         .interval = kKeepAliveIntervalSeconds,
         .count = kUserTimeoutSeconds / kKeepAliveIntervalSeconds,
         .user_timeout = kUserTimeoutSeconds * 1000,
         .urgent_inline = 1});
}

void TcpLine::GiveBack() {
  if (!bbs_) return;
  Write(*bbs_);
  bbs_.reset();
}

std::optional<PeerFacts> TcpLine::Facts() const {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_rcv_rtt)) {
    return std::nullopt;
  }
  PeerFacts facts;
  facts.since_last_ack = info.tcpi_last_ack_recv / 1000.0;
  facts.awaiting = info.tcpi_unacked > 0 || info.tcpi_probes > 0 || info.tcpi_retransmits > 0;
  return facts;
}

}  // namespace corvreel::linux_platform
