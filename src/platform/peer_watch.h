// How a door tells a slow caller from a gone one on a TCP connection, from what the system knows
// of it, without a clock of its own: a caller whose side still acknowledges (data, or the window
// probes the system sends while the caller's window is shut) is there, however slowly it reads;
// one whose side has answered nothing that waited for an answer for the silence bound is gone.
#pragma once

namespace corvreel {

// What the system says of the peer at one moment.
struct PeerFacts {
  double since_last_ack = 0;  // seconds since the peer last acknowledged anything
  bool awaiting = false;      // data sent and not acknowledged, or a window probe not answered
};

class PeerWatch {
 public:
  // Seconds a peer may leave what waits for its answer unanswered.
  static constexpr double kSilenceSeconds = 7.0;

  // Takes the facts seen at `now` (seconds on a steady clock); true when the peer has gone
  // silent: something has waited for its answer for kSilenceSeconds, with no acknowledgement.
  bool Silent(double now, const PeerFacts& facts);
  // When the peer would count as silent if nothing changes; negative when nothing waits.
  double SilentAt() const;

 private:
  double last_ack_at_ = -1e300;  // when the peer last acknowledged, as far as seen
  double awaiting_since_ = -1;   // since when something has waited for its answer; -1 for none
};

}  // namespace corvreel
