// Names from outside the game made safe for the player file, the scoreboard files and the
// caller's screen.
#pragma once

#include <string>
#include <string_view>

namespace corvreel {

// A drop-file name, an alias or any text field of the player file, made safe: every comma,
// double quote, control byte (CR, LF, ESC, TAB, end-of-file 26 and the rest below 32) and DEL
// becomes a blank, and blanks at either end go (the player file's reader skips leading blanks,
// so a name kept with them would never be found again). Letters and code page 437 bytes from
// 128 up are kept. The same text always gives the same result, and a safe text comes back
// unchanged, so a caller keeps the same record from visit to visit.
std::string SanitiseName(std::string_view text);

// The text without its terminal control sequences, each taken out whole: ESC [ with its
// parameters up to the final byte, ESC ] up to BEL or ESC \, and ESC with the one byte after
// it; so a hostile text leaves no debris such as "[2J" once made safe.
std::string WithoutEscapes(std::string_view text);

// SanitiseName(text) added to the end of `out`, for a writer that gathers a whole file.
void AppendSanitised(std::string& out, std::string_view text);

// Whether SanitiseName(text) is empty: the text holds nothing but blanks and unsafe bytes.
bool SanitisesToNothing(std::string_view text);

}  // namespace corvreel
