#include "terminal/pacing.h"

#include "terminal/text.h"

namespace corvreel {

void Pacer::SleepUntil(double deadline, bool local_key_ends) {
  screens_.Write();
  keys_.Poll();
  for (bool waited = false;; waited = true) {
    keys_.Poll();
    if (local_key_ends && !keys_.Empty()) {
      keys_.Take();
      return;
    }
    if (io_.clock.Monotonic() >= deadline) {
      // A frame too short to wait in still looks at the caller's line: a hang-up during an
      // animation ends the visit within the frame.
      if (!waited) io_.waiter.CheckLine();
      return;
    }
    io_.waiter.WaitForInput(deadline, Watch::kKeyboard);
  }
}

void Pacer::Pause(double seconds, bool local_key_ends) {
  const double ticks = RoundHalfEven(seconds * kTicksPerSecond);
  // The nudge keeps a pause that starts right on a tick from counting that tick as passed.
  const double now_tick = WholeBelow(io_.clock.Monotonic() * kTicksPerSecond + 1e-9);
  SleepUntil((now_tick + ticks) / kTicksPerSecond, local_key_ends);
}

void Pacer::PauseFor(double seconds, bool local_key_ends) {
  SleepUntil(io_.clock.Monotonic() + seconds, local_key_ends);
}

void Pacer::CountedPause(double counts) {
  PauseFor(counts * pacing::kSecondsPerCount);
}

}  // namespace corvreel
