#include "game/random.h"

#include <bit>

#include "platform/whole_numbers.h"

namespace corvreel {

void SeedFromClock(SessionState& s, Clock& clock) {
  const double seconds = static_cast<double>(clock.TicksSinceMidnight()) * 65536.0 / 1193180.0;
  s.RandomState = std::bit_cast<std::uint32_t>(static_cast<float>(seconds));
}

double NextRandom(SessionState& s) {
  s.RandomState = s.RandomState * 134775813u + 1u;
  return static_cast<double>(s.RandomState >> 1) / 2147483648.0;
}

void RollOneToTen(SessionState& s, float& value, float& previous) {
  previous = value;
  double draw = 0;
  do {
    draw = 1 + WholeBelow(0.5 + 11 * NextRandom(s));
  } while (draw == 1 || draw == 12);
  value = static_cast<float>(draw - 1);
}

}  // namespace corvreel
