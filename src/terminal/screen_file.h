// The game's large screens are ANSI art files that the sysop may replace: FIRST.IMG, NEWS.IMG,
// CORVREEL.IMG and CORVREEL.INS. And every screen needs ANSI, so callers without it go back.
#pragma once

#include <string_view>

#include "terminal/door.h"

namespace corvreel {

// Copies a screen file to both screens, first clearing them when `clear` is "Y". A missing file
// is reported on the sysop's screen only, and the game goes on.
void ShowScreenFile(Door& door, std::string_view name, std::string_view clear);

// Returns when the caller's terminal does ANSI graphics; otherwise tells the caller why the game
// needs it and hands the caller back to the BBS.
void RequireAnsi(Door& door);

}  // namespace corvreel
