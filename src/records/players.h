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

// Start-up, before the caller is taken: what stands where the player file or its lock belongs,
// when it is no ordinary file (a folder, say), is refused at once, named as what it is; no visit
// could use it. Nothing is locked or read: the file itself is made sure of later.
void RefuseWhatIsNoPlayerFile(Door& door);

// Start-up, once the caller has the first screen: creates an empty Player.$$$ when there is none
// (telling the sysop), and copies it to Player.$BU as CopyTextFile would, so that the backup holds
// the player file as the latest visit found it. The copy is taken and renamed into place under
// the lock, in the order the visits take it; its flushes to disk come after the lock is let go,
// so that no node waits for the disk on another's backup (a power cut before them may cost the
// backup, never the player file, which every change flushes before it lets the lock go).
void EnsurePlayerFile(Door& door);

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
// kLockWaitSeconds as any save does and never touching the caller's line. Throws what stopped
// the save.
void SaveAfterHangUp(Door& door, PlayerTable& players);

// Writes the month's boards (BLTG., BLT.) again from the player file as it stands, read under its
// lock as a save reads it. A board shown to the caller holds this visit's figures before they are
// saved; the files never do, so a visit that ends without a save leaves them agreeing with it.
void WriteBoardsAsFileHolds(Door& door);

}  // namespace corvreel
