// A caller's line that is a TCP connection: keep-alives that find a silent peer while nothing
// else is sent, no limit on unacknowledged data (a shut window whose probes are answered is a
// slow reader, kept), urgent data kept in the stream, and what the system knows of the peer for
// PeerWatch. The socket is the BBS's: its own settings are given back when the door lets it go,
// and on every other way out of the program, fatal signals included (GiveBackEverySocket).
#pragma once

#include <netinet/tcp.h>

#include <optional>

#include "platform/peer_watch.h"

namespace corvreel::linux_platform {

// Keep-alives after this much silence, then every kKeepAliveInterval; the system gives up on a
// peer that has left kKeepAliveProbes of them unanswered: with nothing else to send, a peer
// that vanished is found within kKeepAliveIdleSeconds + kKeepAliveProbes x kKeepAliveInterval
// (30 s) of its last word, and the door need not wake to ask.
inline constexpr int kKeepAliveIdleSeconds = 10;
inline constexpr int kKeepAliveIntervalSeconds = 5;
inline constexpr int kKeepAliveProbes = 4;

class TcpLine {
 public:
  // Null when `fd` is not a TCP socket.
  static std::optional<TcpLine> For(int fd);

  // Sets the options for the visit, keeping the BBS's to give back.
  void Take();
  // Gives the BBS's settings back.
  void GiveBack();
  // What the system says of the peer now; empty when it will not say.
  std::optional<PeerFacts> Facts() const;

 private:
  explicit TcpLine(int fd) : fd_(fd) {}
  int fd_;
  int kept_ = -1;  // where the BBS's settings are kept while the door holds the line
};

// Gives every socket the door holds the BBS's settings back. Safe in a signal handler.
void GiveBackEverySocket();

// The facts PeerWatch judges by, from the system's TCP_INFO and the bytes still queued to send
// or to be acknowledged (SIOCOUTQ).
PeerFacts PeerFactsFrom(const tcp_info& info, int queued);

}  // namespace corvreel::linux_platform
