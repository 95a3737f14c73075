// What can happen at the casino after a play: a tip from a mysterious woman, a sweepstakes
// prize, or a mugger.
#pragma once

#include <string>

#include "terminal/door.h"

namespace corvreel {

// Where the menu goes on after the event test.
enum class AfterEvent { kMenuWait, kRedrawMachine };

// Re-seeds, rolls for an event and plays it out when one comes up.
AfterEvent EventTest(Door& door);

// The event boxes, drawn over the machine screen.
std::string MuggerScreen();
std::string SweepstakesScreen();
std::string TipScreen();

}  // namespace corvreel
