// How a visit ends, every way it can: the caller's Q, the watchdog's idle limit and the visit's
// time, a hang-up on any line (or the BBS's SIGHUP or SIGTERM, a reader that stopped, a peer that
// vanished), a caller turned away before the bank, the sysop's abort and a fatal failure. All of
// them pass through RunVisit, and the record is kept here, once: the player file saved (which
// writes the month's boards from it) and the league told. A hang-up once the record is kept ends
// quietly, as the orderly end it interrupted would have. Whatever the ending, RunVisit is where
// the program lets go of the caller's line, once (as careful servers end through one cleanup).
#pragma once

#include <functional>

#include "core/visit.h"
#include "records/end_of_visit.h"

namespace corvreel {

// Runs the visit's steps (start-up, then the menu) and whatever ends them, lets go of the
// caller's line, and returns the program's exit status.
int RunVisit(Visit& visit, const std::function<void()>& steps);

// The orderly end (Q, the idle limit, the visit's time, as ExitReason says): the closing board
// after Q, the record kept, the goodbye. Never returns.
[[noreturn]] void EndSession(Visit& visit);

// A caller sent back before the bank: nothing was played, so nothing is kept; a hang-up during
// the box that says why ends quietly. Never returns.
[[noreturn]] void TurnAway(Visit& visit, TurnedAway why);

}  // namespace corvreel
