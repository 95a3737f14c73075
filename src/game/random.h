// The casino's one source of chance: a 32-bit generator seeded from the time of day, and the
// roll of 1 to 10 that every chance in the game is made of.
#pragma once

#include "terminal/game_state.h"
#include "platform/platform.h"

namespace corvreel {

// Seeds the generator (s.RandomState) with the bits of the time of day as a single-precision
// number of seconds, counted in whole clock ticks as the PC counts them.
void SeedFromClock(SessionState& s, Clock& clock);

// Advances the generator and returns a fraction 0 <= f < 1 with 31 significant bits.
double NextRandom(SessionState& s);

// Moves `value` to `previous` and draws a new whole number 1 to 10 into `value`, each equally
// likely.
void RollOneToTen(SessionState& s, float& value, float& previous);

}  // namespace corvreel
