// The screen and sound texts of the machine, its events and its tunes, prepared once at
// start-up.
#pragma once

#include "terminal/game_state.h"

namespace corvreel {

// Fills the event boxes, the tunes, the message-row frame, the reel symbols and the tray pieces.
void PrepareScreenTexts(SessionState& s);

}  // namespace corvreel
