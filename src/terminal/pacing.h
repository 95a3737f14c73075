// The door's pauses. Every pause sends what is gathered first, then sleeps on the clock until
// its time is up; the sysop's hot keys stay live through it, and a pause that a local key may
// end wakes for that key. Nothing here spins.
#pragma once

#include "platform/platform.h"
#include "terminal/keys.h"
#include "terminal/screens.h"

namespace corvreel {

// How long the game's counted pauses last. The game paces a few effects by counting; here each
// count is a fixed time.
namespace pacing {
inline constexpr double kSecondsPerCount = 1.5e-6;  // one counted iteration of a frame pause
inline constexpr double kBellGap = 0.15;            // between the three bells of a win cycle
inline constexpr double kAnsiNotice = 3.0;          // the caller reads why ANSI is needed
}  // namespace pacing

class Pacer {
 public:
  Pacer(Platform& io, LocalKeys& keys, Screens& screens)
      : io_(io), keys_(keys), screens_(screens) {}

  // A pause in whole clock ticks: s seconds wait for round(s × 18.2065) changes of the tick
  // count, so its first tick may be partial.
  void Pause(double seconds, bool local_key_ends = false);
  // A pause of exactly that long.
  void PauseFor(double seconds, bool local_key_ends = false);
  // A counted pause of the given iterations.
  void CountedPause(double counts);

 private:
  void SleepUntil(double deadline, bool local_key_ends);

  Platform& io_;
  LocalKeys& keys_;
  Screens& screens_;
};

}  // namespace corvreel
