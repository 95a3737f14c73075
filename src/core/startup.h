// A whole visit: start-up in its fixed order, from the command line to the casino floor, then
// the machine's menu until the visit ends.
#pragma once

#include <string>

#include "handover/command_line.h"
#include "platform/link_opener.h"
#include "terminal/door.h"

namespace corvreel {

// Runs a visit for the command line and returns the program's exit status, however the visit
// ends (quit, time-out, sysop's abort, refusal at start-up or a fatal failure).
int RunDoor(Door& door, LinkOpener& links, const CommandLine& command);

}  // namespace corvreel
