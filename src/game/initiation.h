// The rookie's initiation: a first-time caller finds out which sound effects reach the terminal
// and chooses the alias the casino will show, and gets a fresh row in the player table.
#pragma once

#include "records/player_table.h"
#include "terminal/door.h"

namespace corvreel {

// How long the note about the sound toggle stays up before the alias question, in seconds.
inline constexpr double kToggleNotePause = 1.0;

// Runs the initiation, then fills the new player's row (the slot at PlayerIndex) with the name,
// 1000 dollars, no spins and today's date.
void NewPlayerSetup(Door& door, PlayerTable& players);

// The initiation screen: sets SoundMode from the caller's answers and Alias from the entry.
void RookieInitiation(Door& door);

// Plays the fanfare in the current sound mode, so the caller can say whether it was heard.
void RookieSoundTest(Door& door);

}  // namespace corvreel
