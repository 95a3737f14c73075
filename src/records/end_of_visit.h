// The orderly end of a visit and the monthly top-ten scoreboard.
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// Shows this month's top ten on both screens, writes BLTG. and BLT., and offers last month's
// board. Leaves the caller's last key in ExitReason.
void ShowScoreboard(Door& door, PlayerTable& players);

// Saves the caller's results, says goodbye and ends the program; never returns.
[[noreturn]] void EndSession(Door& door, PlayerTable& players);

}  // namespace corvreel
