// The one error trap of the program. A failing write to the caller's line may be written again
// (a device time-out or a device error, a few times in a run: errors/trapped_link.h); every
// other failure, and one that has used up its retries, is told on the sysop's screen, reported
// once in Dorerror.dat, and ends the program. What a visit keeps when it ends is the visit's
// own business, and so is closing the caller's line (core/visit_end.h): the trap only says how
// a run ended and reports it. The caller never sees a failure.
#pragma once

#include <functional>
#include <optional>

#include "platform/failure.h"
#include "terminal/door.h"

namespace corvreel {

// The program's exit status when the error trap ends it.
inline constexpr int kFatalStatus = 2;

// How a run of the program's steps ended.
struct Trapped {
  enum class Way {
    kEnded,     // the program ended in order (ProgramEnd), or the steps returned
    kTimedOut,  // the watchdog ended the visit (VisitTimedOut): the orderly end is still to come
    kFailed,    // a failure, or a fault of the program's as its failure code
  };
  Way way = Way::kEnded;
  int status = 0;                    // kEnded: the program's exit status
  Ending ending = Ending::kInOrder;  // kEnded: whether the program ends at once
  std::optional<Failure> failure;    // kFailed: what failed; `caller_gone` for a hang-up
};

// Runs `steps` and says how they ended; every exception the program knows of is caught.
Trapped RunTrapped(const std::function<void()>& steps);

// The trap's end for a failure: the notice on the sysop's screen, one report, and a pause for
// the sysop to read it. Returns kFatalStatus. `dropped_save` is the failure of
// the save a hang-up could not make: the one report is then that failure's, its device marked
// "hang-up save dropped" and its words followed by the hang-up's.
int EndOnFailure(Door& door, const Failure& failure, const Failure* dropped_save = nullptr);

// The end of a visit whose line went after the visit had already ended in order (the goodbye,
// last month's board): nothing more to keep or to report. Returns 0.
int EndQuietly(Door& door);

}  // namespace corvreel
