/*
 * Draws fractions from the platform source and turns each into a roll of 1 to 10.
 */
#include "game/random.h"

#include "platform/whole_numbers.h"

namespace corvreel {

double NextRandom(RandomSource& random) {
  return random.NextFraction();
}

void RollOneToTen(RandomSource& random, float& value, float& previous) {
  previous = value;
  double draw = 0;
  do {
    // The end values 1 and 12 each get a half-width share of f, so rejecting them leaves ten equal
    // ranges.
    draw = 1 + WholeBelow(0.5 + 11 * NextRandom(random));
  } while (draw == 1 || draw == 12);
  value = static_cast<float>(draw - 1);
}

}  // namespace corvreel
