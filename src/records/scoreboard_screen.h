// The monthly top ten on the caller's screen and the sysop's: key V, and the close of a visit
// ended with Q.
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// Shows this month's top ten on both screens, writes BLTG. and BLT., and offers last month's
// board. The table is read again, so the caller's values of this visit stand among everybody's
// as the file holds them now. Leaves the caller's last key in ExitReason.
void ShowScoreboard(Door& door, PlayerTable& players);

}  // namespace corvreel
