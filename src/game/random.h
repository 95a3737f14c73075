// The casino's one source of chance: fractions from the platform's random source, and the roll
// of 1 to 10 that every chance in the game is made of.
#pragma once

#include "platform/platform.h"

namespace corvreel {

// The next fraction 0 <= f < 1 of the random source, with 31 significant bits.
double NextRandom(RandomSource& random);

// Moves `value` to `previous` and draws a new whole number 1 to 10 into `value`, each equally
// likely: 1 + INT(0.5 + 11 f), drawn again while it is 1 or 12, less one.
void RollOneToTen(RandomSource& random, float& value, float& previous);

}  // namespace corvreel
