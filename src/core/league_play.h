// League play as the visit and the command line see it: the league read at start-up, the
// standings sent after every save, key L, and --league-keygen, --league-send, --league-sync.
// Without LEAGUE.CFG none of this does anything.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

#include "core/visit.h"
#include "handover/command_line.h"
#include "league/league_pages.h"
#include "platform/platform.h"

namespace corvreel {

// Start-up: reads LEAGUE.CFG. When it is good, the visit plays in the league and merges what
// the mailer brought (unless another node is at it right now). A wrong file leaves the visit
// without a league and a line in LEAGUE.LOG; the caller sees nothing of either.
void StartLeague(Visit& visit);

// After the visit's record is saved, when the visit plays in a league: the board's page and the
// new standings sent. A failure is logged in LEAGUE.LOG, never shown.
void SendStandingsAfterSave(Visit& visit);

// This board's top ten from a ranked table, as BLT. shows it.
std::vector<league::LocalRow> LocalTopTen(const PlayerTable& players);

// Runs --league-keygen, --league-send or --league-sync in the game directory `dir`, telling the
// sysop on `out` and `err`. Returns the exit status: 0 done, 1 not done.
int RunLeagueCommand(CommandLine::Action action, const std::filesystem::path& dir, Clock& clock,
                     std::ostream& out, std::ostream& err);

}  // namespace corvreel
