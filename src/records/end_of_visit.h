// The close of a visit on the screens: the goodbye box and its notice, the sysop's closing box,
// and the box of a caller turned away before the bank. The visit's end keeps the record before
// any of them is shown (core/visit_end.h).
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// Builds the texts drawn by the end of a visit and the scoreboard, once at start-up: the
// goodbye box (GoodbyeScreen) and the scoreboard's frame picture (ScoreboardFrame).
void PrepareRecordTexts(SessionState& s);

// The notice under the goodbye box: none (the caller quit), the idle time-out, or the visit's
// time used up.
enum class GoodbyeNotice { kNone, kIdle, kTimeUp };

// The goodbye box on both screens with its notice, the sysop's closing box, and the program's
// end; never returns.
[[noreturn]] void SayGoodbye(Door& door, GoodbyeNotice notice);

// Why a caller is sent back to the BBS before the bank: the player is in a visit on another node
// (one visit per player at a time), or the month's player table has no free slot for a new one.
enum class TurnedAway { kAlreadyPlaying, kCasinoFull };

// Says why in a box like the goodbye's, waits as the goodbye does and ends the program.
[[noreturn]] void SayTurnedAway(Door& door, TurnedAway why);

// The caller's record says the caller played today, whether or not the board was looked at:
// otherwise the spins of today of a caller who idled or hung up would be forgotten and the
// new day's money given again.
void MarkPlayedToday(Door& door, PlayerTable& players);

}  // namespace corvreel
