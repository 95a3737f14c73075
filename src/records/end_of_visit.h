// The orderly end of a visit and the monthly top-ten scoreboard.
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// Builds the texts drawn by the end of a visit and the scoreboard, once at start-up: the
// goodbye box (GoodbyeScreen) and the scoreboard's frame picture (ScoreboardFrame).
void PrepareRecordTexts(SessionState& s);

// Shows this month's top ten on both screens, writes BLTG. and BLT., and offers last month's
// board. Leaves the caller's last key in ExitReason.
void ShowScoreboard(Door& door, PlayerTable& players);

// Saves the caller's results, says goodbye and ends the program; never returns. Entered with
// ExitReason "Q" (the caller quit, or the visit time is used up) or "K" (idle too long).
[[noreturn]] void EndSession(Door& door, PlayerTable& players);

// What a hang-up keeps once the caller has played (Played): the caller's record as it stands,
// played today, saved as EndSession saves it but with the short wait of a caller who is gone
// (SaveAfterHangUp). Shows nothing.
void KeepAfterHangUp(Door& door, PlayerTable& players);

}  // namespace corvreel
