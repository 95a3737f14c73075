// One pull of the handle: the handle and reel animation, the draws, the payment by the pay
// table and the win or loss presentation.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/door.h"

namespace corvreel {

// Plays one spin on the current machine. ExitReason " " (SPACE) pulls the handle slowly and
// draws once more; HotSpin "Y" lands three of a kind and is then cleared. Reads the prepared
// screen and sound texts of the state.
void SpinReels(Door& door);

// The blinking win message for a win of `amount` dollars and the column of row 4 that centres
// it.
struct WinMessage {
  std::string text;
  int column = 0;
};
WinMessage WinMessageFor(std::int32_t amount);

// A whole number of dollars with its thousands grouped by commas (1234567 gives "1,234,567").
std::string GroupedDollars(std::int64_t amount);

}  // namespace corvreel
