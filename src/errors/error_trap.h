// The one error trap of the program. A failing write to the caller's line may be written again
// (a device time-out or a device error, a few times in a run); every other failure, and one
// that has used up its retries, is told on the sysop's screen, reported once in Dorerror.dat,
// and ends the program. What a visit keeps when it ends is the visit's own business
// (core/visit_end.h): the trap only says how a run ended and reports it. The caller never sees
// a failure.
#pragma once

#include <functional>
#include <optional>

#include "platform/failure.h"
#include "terminal/door.h"

namespace corvreel {

// The program's exit status when the error trap ends it.
inline constexpr int kFatalStatus = 2;

// Writes to the caller's line retried per run: device time-outs, and device errors (each of
// these reported as it happens).
inline constexpr int kDeviceTimeoutRetries = 5;
inline constexpr int kDeviceErrorRetries = 5;

// Installs the trap's retry rules for the caller's line (door.retry_link).
void InstallErrorTrap(Door& door);

// How a run of the program's steps ended.
struct Trapped {
  enum class Way {
    kEnded,     // the program ended in order (ProgramEnd), or the steps returned
    kTimedOut,  // the watchdog ended the visit (VisitTimedOut): the orderly end is still to come
    kFailed,    // a failure, or a fault of the program's as its failure code
  };
  Way way = Way::kEnded;
  int status = 0;                  // kEnded: the program's exit status
  std::optional<Failure> failure;  // kFailed: what failed; `caller_gone` for a hang-up
};

// Runs `steps` and says how they ended; every exception the program knows of is caught.
Trapped RunTrapped(const std::function<void()>& steps);

// The trap's end for a failure: the notice on the sysop's screen, one report, a pause for the
// sysop to read it, and the line closed. Returns kFatalStatus. `dropped_save` is the failure of
// the save a hang-up could not make: the one report is then that failure's, its device marked
// "hang-up save dropped" and its words followed by the hang-up's.
int EndOnFailure(Door& door, const Failure& failure, const Failure* dropped_save = nullptr);

// The end of a visit whose line went after the visit had already ended in order (the goodbye,
// last month's board): nothing more to keep or to report; the line is closed. Returns 0.
int EndQuietly(Door& door);

}  // namespace corvreel
