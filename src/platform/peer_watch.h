// How a door tells a slow caller from a gone one on a TCP connection, from what the system knows
// of it, without a clock of its own. A caller whose side still answers (acknowledges the door's
// data, or the window probes the system sends while the caller's window is shut) is there,
// however slowly it reads and however long its round trip. One is gone when its side has
// answered nothing for a bound while something waited for its answer: data on its first sending
// unacknowledged for kNoAckSeconds (a live side at 2400 bit/s acknowledges a packet or two every
// few seconds, however deep the queue in front of it), or the system's asking again (data
// resent, a probe) unanswered for kSilenceSeconds. The progress of acknowledgements is what
// counts, not the system's retransmission timer, which a deep queue backs off to minutes. Once
// the system has resent, the resending's answer tells: a side whose memory cannot take the
// data answers each resending and nothing between them, however far apart they come.
#pragma once

namespace corvreel {

// What the system says of the peer at one moment.
struct PeerFacts {
  double since_last_ack = 0;  // seconds since the peer last acknowledged anything
  bool pending = false;       // bytes wait to be sent or acknowledged, or a probe for its answer
  bool asking_again = false;  // data resent after its time-out, or a probe, still unanswered
  bool in_flight = false;     // data on its first sending, not yet acknowledged
};

class PeerWatch {
 public:
  // Seconds a peer may leave the system's asking again unanswered: above a full packet's
  // round trip at 2400 bit/s (5 s of sending each way and the line's delay).
  static constexpr double kSilenceSeconds = 15.0;
  // Seconds data may stay in flight with no acknowledgement at all: above a live 2400-bit/s
  // side's gap between acknowledgements (two full packets, 10 s) and a lost packet's first
  // resending on an unloaded slow link, its answer included.
  static constexpr double kNoAckSeconds = 30.0;

  // Takes the facts seen at `now` (seconds on a steady clock); true when the peer has gone
  // silent: nothing acknowledged for kNoAckSeconds while data was in flight, or the system's
  // asking again unanswered for kSilenceSeconds.
  bool Silent(double now, const PeerFacts& facts);
  // When the peer would count as silent if nothing changes; negative when nothing is waited for.
  double SilentAt() const;

 private:
  double last_ack_at_ = -1e300;  // when the peer last acknowledged, as far as seen
  double asking_since_ = -1;     // since when the system has asked again unanswered; -1 for not
  double waiting_since_ = -1;    // since when data has been in flight unanswered; -1 for not
};

}  // namespace corvreel
