// Text whose cells land where a PC-set terminal puts them on every terminal. The PC set's
// glyphs below 32 (the heart 0x03 and the note 0x0E among the reel symbols) are control bytes to
// a terminal or host that translates the PC set for a UTF-8 caller: it draws nothing for them
// and leaves the cursor where it was, so whatever follows them on the row lands short.
#pragma once

#include <string>
#include <string_view>

namespace corvreel {

// The bytes that draw `text` from `column` of `row` (1-based) so that every cell but those of the
// low glyphs lands in its place also on such a terminal, and those show blanks there instead of
// what stood in them before. Each run of low glyphs is drawn over as many blanks in the same
// colours, and the cursor is set absolutely before the run and after it; a PC-set terminal shows
// the same cells as for `text` itself and leaves the cursor where `text` leaves it. `text` holds
// colour sequences (ESC "[" ... final byte) and characters of one cell each; text without low
// glyphs comes back unchanged.
std::string PlacedText(std::string_view text, int column, int row);

}  // namespace corvreel
