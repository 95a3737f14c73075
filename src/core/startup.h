// The start of a visit, from the command line to the casino floor.
#pragma once

#include <string>

#include "terminal/door.h"

namespace corvreel {

// Runs a whole visit for the command-line tail; returns the program's exit status when the
// visit ends, however it ends.
int RunDoor(Door& door, const std::string& command_line);

}  // namespace corvreel
