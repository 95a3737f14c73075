#include "platform/linux/tcp_line.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <cstddef>

namespace corvreel::linux_platform {
namespace {

struct Options {
  int keep_alive = 0, idle = 0, interval = 0, count = 0, user_timeout = 0, urgent_inline = 0;
};

// The BBS's settings of each socket the door holds, where a signal handler can reach them: a
// slot is taken by publishing its socket once the settings are in it, and given back by whoever
// takes the socket out of it first.
struct Kept {
  std::atomic<int> fd{-1};
  Options bbs;
};
Kept kept[2];
static_assert(std::atomic<int>::is_always_lock_free);

bool Get(int fd, int level, int name, int& value) {
  socklen_t length = sizeof value;
  return getsockopt(fd, level, name, &value, &length) == 0;
}

void Set(int fd, int level, int name, int value) {
  // A system that refuses one leaves the door with the line's other rules.
  setsockopt(fd, level, name, &value, sizeof value);
}

bool Read(int fd, Options& options) {
  return Get(fd, SOL_SOCKET, SO_KEEPALIVE, options.keep_alive) &&
         Get(fd, IPPROTO_TCP, TCP_KEEPIDLE, options.idle) &&
         Get(fd, IPPROTO_TCP, TCP_KEEPINTVL, options.interval) &&
         Get(fd, IPPROTO_TCP, TCP_KEEPCNT, options.count) &&
         Get(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, options.user_timeout) &&
         Get(fd, SOL_SOCKET, SO_OOBINLINE, options.urgent_inline);
}

// setsockopt only: safe in a signal handler.
void Write(int fd, const Options& options) {
  Set(fd, IPPROTO_TCP, TCP_KEEPIDLE, options.idle);
  Set(fd, IPPROTO_TCP, TCP_KEEPINTVL, options.interval);
  Set(fd, IPPROTO_TCP, TCP_KEEPCNT, options.count);
  Set(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, options.user_timeout);
  Set(fd, SOL_SOCKET, SO_KEEPALIVE, options.keep_alive);
  Set(fd, SOL_SOCKET, SO_OOBINLINE, options.urgent_inline);
}

void GiveBackKept(Kept& slot) {
  const int fd = slot.fd.exchange(-1);
  if (fd >= 0) Write(fd, slot.bbs);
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

void TcpLine::Take() {
  Options found;
  if (kept_ >= 0 || !Read(fd_, found)) return;
  for (int slot = 0; slot < static_cast<int>(std::size(kept)); ++slot) {
    if (kept[slot].fd.load() >= 0) continue;
    kept[slot].bbs = found;
    kept[slot].fd.store(fd_);
    kept_ = slot;
    break;
  }
  // Settings that could not be kept to give back are not changed.
  if (kept_ < 0) return;
  // No limit on unacknowledged data (the system's own): the system ends a connection whose
  // window stays shut past such a limit even while the peer answers every probe. The door
  // judges the peer itself (PeerWatch). Urgent data stays in the stream: a telnet client's
  // Synch (IAC DM sent urgent) would otherwise leave its IAC alone in the stream, to swallow the
  // caller's next key.
  Write(fd_, {.keep_alive = 1,
              .idle = kKeepAliveIdleSeconds,
              .interval = kKeepAliveIntervalSeconds,
              .count = kKeepAliveProbes,
              .user_timeout = 0,
              .urgent_inline = 1});
}

void TcpLine::GiveBack() {
  if (kept_ < 0) return;
  GiveBackKept(kept[kept_]);
  kept_ = -1;
}

void GiveBackEverySocket() {
  for (Kept& slot : kept) GiveBackKept(slot);
}

std::optional<PeerFacts> TcpLine::Facts() const {
  tcp_info info{};
  socklen_t length = sizeof info;
  int queued = 0;
  if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_rcv_rtt) || ioctl(fd_, SIOCOUTQ, &queued) != 0) {
    return std::nullopt;
  }
  return PeerFactsFrom(info, queued);
}

PeerFacts PeerFactsFrom(const tcp_info& info, int queued) {
  PeerFacts facts;
  facts.since_last_ack = info.tcpi_last_ack_recv / 1000.0;
  facts.pending = queued > 0 || info.tcpi_unacked > 0 || info.tcpi_probes > 0;
  // A probe out is unanswered until its answer resets the count. Data is resent once its
  // time-out passed (the time-out backed off); the last sending, resent or new, is unanswered
  // while nothing has come back since. A peer that answers each resending at once, however
  // long the system then waits to resend, is no silent one.
  const bool resent_unanswered = info.tcpi_backoff > 0 && info.tcpi_unacked > 0 &&
                                 info.tcpi_last_data_sent < info.tcpi_last_ack_recv;
  facts.asking_again = info.tcpi_probes > 0 || resent_unanswered;
  // Data on its first sending: once the system has resent, the resending's answer is what tells.
  facts.in_flight = info.tcpi_unacked > 0 && info.tcpi_backoff == 0;
  return facts;
}

}  // namespace corvreel::linux_platform
