// The watchdog of a visit: the idle warnings and the idle limit, the visit's time limit and the
// minutes left on the sysop's status line, and the visit's own clock it measures them by. A
// waiting door asks it when it next has something to do and sleeps until then.
#pragma once

#include "platform/platform.h"
#include "terminal/game_state.h"
#include "terminal/screens.h"

namespace corvreel {

// Seconds without a key that end a visit.
inline constexpr double kIdleLimit = 300;

// Thrown by the watchdog when the caller has been idle too long (ExitReason "K") or the visit's
// time is up ("Q"): the visit then ends in order, where it is run, as it does on Q. What the
// game has under way on the way out (a question of the mugger's) is settled as it passes.
struct VisitTimedOut {};

class Watchdog {
 public:
  Watchdog(SessionState& s, Clock& clock, Screens& screens);

  // The visit's clock starts: SessionStart and LastKeyTime are now.
  void StartVisitClock();
  // Seconds since midnight at the visit's start, going on past midnight.
  double VisitClock();

  // One run (CheckTimeouts): the idle bells, the visit's end (VisitTimedOut), or the minutes
  // left shown on the sysop's status line.
  void Check();
  // When a run next has something to do, on the monotonic clock: the idle bells, the idle
  // limit, the end of the visit's time, or a change of the minutes shown.
  double NextDue();
  // The longest a whole write to the caller may take from now (seconds): up to the visit's last
  // moment, and never less than the line's own stall wait.
  double WriteLimit();

 private:
  SessionState& s_;
  Clock& clock_;
  Screens& screens_;
  double start_monotonic_ = 0;
  double start_of_day_ = 0;
};

}  // namespace corvreel
