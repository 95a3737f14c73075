#include "platform/peer_watch.h"

namespace corvreel {
namespace {

// The system gives the time since the last acknowledgement in milliseconds of a coarse clock:
// a moment that moves by less than this is the same acknowledgement seen twice.
constexpr double kSameMoment = 0.05;

}  // namespace

bool PeerWatch::Silent(double now, const PeerFacts& facts) {
  const double ack_at = now - facts.since_last_ack;
  const bool acknowledged = ack_at > last_ack_at_ + kSameMoment;
  if (acknowledged) last_ack_at_ = ack_at;
  // Each wait counts from when it is first seen after an acknowledgement: a wait seen only now
  // may have begun while the door was not looking, and is given the whole bound.
  if (!facts.in_flight && !facts.asking_again)
    waiting_since_ = -1;
  else if (acknowledged || waiting_since_ < 0)
    waiting_since_ = now;
  if (!facts.asking_again)
    asking_since_ = -1;
  else if (acknowledged || asking_since_ < 0)
    asking_since_ = now;
  const double at = SilentAt();
  return at >= 0 && now >= at;
}

double PeerWatch::SilentAt() const {
  double at = -1;
  if (waiting_since_ >= 0) at = waiting_since_ + kNoAckSeconds;
  if (asking_since_ >= 0 && (at < 0 || asking_since_ + kSilenceSeconds < at)) {
    at = asking_since_ + kSilenceSeconds;
  }
  return at;
}

}  // namespace corvreel
