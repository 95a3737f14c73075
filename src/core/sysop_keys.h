// The sysop's hot keys on the local keyboard, taken between any two steps of the program, in
// waits and pauses too: F2 ends the visit at once without saving; F3 grants the caller a hot
// spin. Nothing that arrives on the caller's line is a hot key.
#pragma once

#include "terminal/door.h"

namespace corvreel {

// The program's exit status after F2.
inline constexpr int kAbortedStatus = 0;

// Arms F2 and F3 for the rest of the run.
void InstallSysopKeys(Door& door);

// The abrupt end of a visit: both screens back to white on black, the line closed with the
// caller still connected, nothing of the visit saved. Never returns.
[[noreturn]] void AbortSession(Door& door);

// The hot-spin grant: in a remote visit the next spin lands three of a kind, and the sysop
// hears a low tone; the caller sees nothing of it. Nothing happens in a local visit.
void GrantHotSpin(Door& door);

}  // namespace corvreel
