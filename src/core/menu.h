// The machine screen's loop: redraw the machine, play the menu tune, show the bet and the cash,
// wait for one command key and act on it.
#pragma once

#include "core/visit.h"

namespace corvreel {

// The steps of the loop. The first three are where the other parts of the game come back in.
enum class MenuStep {
  kRedrawMachine,  // panel, machine number, idle reels, status line and turns left
  kMenuTuneStep,   // the menu tune, in music mode
  kMenuWait,       // the amounts, one key, and what the key asks for
  kEventTest,      // after a play: the casino may have something in store
};

// Runs one step and returns the next.
MenuStep RunMenuStep(Visit& visit, MenuStep step);

// Runs the loop from a full redraw. It never returns: the visit ends through EndSession (key Q
// or the watchdog) or an abort, which leave by ProgramEnd.
[[noreturn]] void RunMenu(Visit& visit);

}  // namespace corvreel
