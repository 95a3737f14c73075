// The one error trap of the program. A failing write to the caller's line may be written again
// (a device time-out or a device error, a few times in a run); every other failure, and one
// that has used up its retries, is told on the sysop's screen, reported in Dorerror.dat, and
// ends the program. Nothing of the visit is saved, except after a hang-up (the caller's line
// gone for good): then what the visit keeps (door.keep_on_hang_up) is saved first, and a save
// that could not be made is reported too. The caller never sees a failure.
#pragma once

#include <functional>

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

// Runs `body` under the trap and returns the program's exit status: the status of an ordinary
// end of the program, or kFatalStatus once the trap has reported a failure and ended it.
int RunWithErrorTrap(Door& door, const std::function<void()>& body);

// The trap's end for a failure that is not retried: the notice on the sysop's screen, the
// report, a pause for the sysop to read it, and the line closed. Returns kFatalStatus.
int EndOnFailure(Door& door, const Failure& failure);

// The trap's end for a hang-up (the caller gone, or the line failing with its carrier down):
// door.keep_on_hang_up first, then EndOnFailure, whose report is followed by one for a save that
// failed (its device marked "hang-up save dropped").
int EndOnHangUp(Door& door, const Failure& hang_up);

}  // namespace corvreel
