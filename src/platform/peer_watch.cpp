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
  if (!facts.asking_again) {
    asking_since_ = -1;
    return false;
  }
  // The asking counts from when it is first seen after an acknowledgement: asking seen only now
  // may have begun while the door was not looking, and is given the whole bound.
  if (acknowledged || asking_since_ < 0) asking_since_ = now;
  return now - asking_since_ >= kSilenceSeconds;
}

double PeerWatch::SilentAt() const {
  return asking_since_ < 0 ? -1 : asking_since_ + kSilenceSeconds;
}

}  // namespace corvreel
