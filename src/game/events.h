// What can happen at the casino after a play: a tip from a mysterious woman, a sweepstakes
// prize, or a mugger.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/door.h"

namespace corvreel {

// Where the menu goes on after the event test.
enum class AfterEvent { kMenuWait, kRedrawMachine };

// Re-seeds, rolls for an event and plays it out when one comes up.
AfterEvent EventTest(Door& door);

// The event boxes, drawn over the machine screen without clearing it.
std::string MuggerScreen();
std::string SweepstakesScreen();
std::string TipScreen();

// How a meeting with the mugger ends: the line shown in the box and what is left of the cash.
struct MugOutcome {
  std::string_view result;  // 40 characters
  std::int32_t cash = 0;
};

// The outcome for outcome number 1 to 8 (7 when the caller gives in).
MugOutcome MugOutcomeFor(int outcome, std::int32_t cash);

}  // namespace corvreel
