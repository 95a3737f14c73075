// The month's boards as files in the game directory: BLTG. (the board as an ANSI screen) and
// BLT. (plain text) for this month, BLTG.LMO for last month. A board shown to the caller writes
// them from the player file as it stands (the caller's unsaved figures stay on the screen), and
// every save writes them again from the table it saved: they show what the player file holds.
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// Replaces BLTG. and BLT. whole with the top ten of `ranked` (its RankOrder built). Run under the
// player file's lock, as every board is written, so that a killed writer's temporaries are
// swept by the next node that takes it.
void WriteBoards(Door& door, const PlayerTable& ranked);

// Replaces BLTG.LMO whole with the top ten of `ranked`: last month's players as the month ended.
// A month in which nobody played a spin has no board: BLTG.LMO is removed, and the caller who
// asks for it is told there is none.
void WriteLastMonthBoard(Door& door, const PlayerTable& ranked);

}  // namespace corvreel
