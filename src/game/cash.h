// The caller's cash changed by a win, a loss, a gift or a reward.
#pragma once

#include <cstdint>
#include <limits>

namespace corvreel {

// Cash after `change`; a fortune at the top of the 32-bit range stays there instead of turning
// negative.
inline std::int32_t AddCash(std::int32_t cash, std::int64_t change) {
  const std::int64_t sum = static_cast<std::int64_t>(cash) + change;
  const std::int64_t top = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sum > top ? top : sum);
}

}  // namespace corvreel
