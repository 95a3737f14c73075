// A caller's line that is a TCP connection: the options that find a peer gone without a word
// (keep-alives and a time-out for unacknowledged data), urgent data kept in the stream, and what
// the system knows of the peer for PeerWatch. The socket is the BBS's: its own settings are given
// back when the door lets it go, and on every other way out of the program, fatal signals
// included (GiveBackEverySocket).
#pragma once

#include <optional>

#include "platform/peer_watch.h"

namespace corvreel::linux_platform {

// Keep-alives after this much silence, then every kKeepAliveInterval; the system gives up on a
// peer that has left data or keep-alives unanswered for kUserTimeout. A peer that vanished is
// found within kUserTimeout whether the door writes to it or waits for its keys.
inline constexpr int kKeepAliveIdleSeconds = 10;
inline constexpr int kKeepAliveIntervalSeconds = 5;
inline constexpr int kUserTimeoutSeconds = 30;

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

}  // namespace corvreel::linux_platform
