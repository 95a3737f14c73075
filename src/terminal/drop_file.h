// Who the caller is: the drop file that the BBS leaves (DOOR.SYS or DORINFOx.DEF) names the
// caller, the port, the speeds, the minutes left and whether the caller's terminal does ANSI;
// in local mode the sysop types the name. Also the animation speed factor that follows from the
// connect speed.
#pragma once

#include <string_view>

#include "terminal/game_state.h"
#include "terminal/door.h"

namespace corvreel {

// Fills the caller's fields for the command-line tail: local mode for exactly "/L", else the
// reader that the last three letters of DropFile choose ("SYS" or "DEF", any letter case).
// With any other ending no reader runs and CommPort stays empty.
void IdentifyCaller(Door& door, std::string_view command_line);

// Local mode: greets the sysop and asks for the caller's name on the sysop's screen.
void LocalModeCaller(Door& door);

// Reads the first 20 lines of a DOOR.SYS drop file (the long 52-line file included).
void ReadDoorSys(Door& door);

// Reads the first 12 lines of a DORINFOx.DEF drop file.
void ReadDorinfo(Door& door);

// SpeedFactor from ConnectSpeed: one step per 4800 bits per second (6 counts as 5), and 7 in
// local mode.
void ComputeSpeedFactor(SessionState& s);

}  // namespace corvreel
