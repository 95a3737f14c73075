// One pull of the handle: the handle and reel animation, the draws, the payment by the pay
// table and the win or loss presentation.
#pragma once

#include "terminal/door.h"

namespace corvreel {

// Plays one spin on the current machine. ExitReason " " (SPACE) pulls the handle slowly and
// draws once more; HotSpin "Y" lands three of a kind and is then cleared.
void SpinReels(Door& door);

}  // namespace corvreel
