// Standard error, for what the sysop must see when nothing else can show it.
#pragma once

#include <string_view>

namespace corvreel {

// Writes `text` to standard error, unless standard error is the same terminal, pipe or file as
// standard input or standard output: over standard I/O those are the caller's line (and the
// caller never sees a failure), and in a local visit the sysop's screen already shows it.
// Best effort: a failing write is let go.
void TellStandardError(std::string_view text);

}  // namespace corvreel
