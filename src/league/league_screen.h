// Key L at the machine: the league's top ten on the caller's screen.
#pragma once

#include "league/league_config.h"
#include "terminal/door.h"

namespace corvreel::league {

// Draws the league's board for this month as the scoreboard is drawn, each row with its
// board's name, then waits for a key at "<Enter>". Syncs first (as a visit does at its start),
// so that it shows what BLTL. and league.html show.
void ShowLeagueBoard(Door& door, const LeagueConfig& config);

}  // namespace corvreel::league
