// How a door tells a slow caller from a gone one on a TCP connection, from what the system knows
// of it, without a clock of its own. A caller whose side still answers (acknowledges the door's
// data, or the window probes the system sends while the caller's window is shut) is there,
// however slowly it reads and however long its round trip. One whose side has answered nothing
// while the system asked it again (data resent after its time-out passed unanswered, or a probe
// left unanswered) for the silence bound is gone. A first sending is given the system's own
// time-out: on a slow link (2400 bit/s, seconds of round trip) data waits for its answer for
// seconds, and a live peer's answer to a resending comes within a full packet's round trip.
#pragma once

namespace corvreel {

// What the system says of the peer at one moment.
struct PeerFacts {
  double since_last_ack = 0;  // seconds since the peer last acknowledged anything
  bool pending = false;       // bytes wait to be sent or acknowledged, or a probe for its answer
  bool asking_again = false;  // data resent after its time-out, or a probe, still unanswered
};

class PeerWatch {
 public:
  // Seconds a peer may leave the system's asking again unanswered: above a full packet's
  // round trip at 2400 bit/s (5 s of sending each way and the line's delay).
  static constexpr double kSilenceSeconds = 15.0;

  // Takes the facts seen at `now` (seconds on a steady clock); true when the peer has gone
  // silent: the system has asked it again for kSilenceSeconds, with no acknowledgement.
  bool Silent(double now, const PeerFacts& facts);
  // When the peer would count as silent if nothing changes; negative when nothing is asked.
  double SilentAt() const;

 private:
  double last_ack_at_ = -1e300;  // when the peer last acknowledged, as far as seen
  double asking_since_ = -1;     // since when the system has asked again unanswered; -1 for not
};

}  // namespace corvreel
