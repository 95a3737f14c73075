// The player file at work: made sure of and backed up at start-up, rolled over when a month
// begins, loaded, ranked, and saved at the end of a visit. Every change to a file is atomic and
// happens under the player file's lock, so nodes playing at once never lose a record.
#pragma once

#include <string>
#include <string_view>

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// Copies a text file of the game directory line by line, every line ended by CR LF; the copy
// replaces the destination whole. A missing source ends the program with a note to the sysop.
void CopyTextFile(Door& door, std::string_view source, std::string_view destination);

// Start-up: creates an empty Player.$$$ when there is none (telling the sysop), and returns the
// copy of it that BackUpPlayerFile writes to Player.$BU: taken here, under the lock, as the
// visit found the file. Writing it waits until the caller has the first screen: a new file made
// and renamed into place is the dearest part of start-up, and a copy of a file that is itself
// intact need not hold the caller up (no save comes before it).
std::string EnsurePlayerFile(Door& door);

// Writes the copy EnsurePlayerFile took to Player.$BU, replaced whole, under the lock.
void BackUpPlayerFile(Door& door, const std::string& copy);

// Start-up: the month test. Sets Bet 0, Cash 1000, IsNewPlayer 1 and PlayerFileDate. When the
// player file was started in another month, archives it as player.LMO, writes last month's board
// BLTG.LMO from it, starts a fresh file dated today and empty boards for the new month. Runs
// under the lock, so it happens once even when several nodes start together.
void MonthlyRollover(Door& door, PlayerTable& players);

// Reads Player.$$$ into the table and finds the caller by name. The first call fills the
// caller's state fields from the record; a new caller (or one whose record has no alias yet: an
// initiation that never ended) stays new, and a new caller's slot is taken at once under the
// lock, written to the file with $1,000 and neither alias nor sound mode until the initiation
// gives them, so that the visit can always be saved. When the table has no free slot for a new
// caller, nothing is written and this returns false. Later calls refresh the table for the
// scoreboard and the save: every other record as the file holds it now, the caller's own record
// as this visit has it.
bool LoadPlayers(Door& door, PlayerTable& players);

// Start-up, right after the first load: on a new day the money is raised to 1000 if below, and
// the spins of today start from 0.
void ApplyNewDay(Door& door, PlayerTable& players);

// Copies the visit's values into the caller's slot and rebuilds RankOrder.
void RankPlayers(Door& door, PlayerTable& players);

// Stores the caller's record. Under the lock: re-reads the file, updates or adds only the
// caller's record, ranks, replaces the file whole, and writes the month's boards (BLTG., BLT.)
// from the table so saved. Nothing is stored when the player file was never loaded in this visit.
void SavePlayers(Door& door, PlayerTable& players);

// SavePlayers for a caller who hung up: the same merge under the lock, waiting for it at most
// kHangUpLockWaitSeconds and never touching the caller's line. Throws what stopped the save.
void SaveAfterHangUp(Door& door, PlayerTable& players);

}  // namespace corvreel
