// Text placed so that a terminal drawing nothing for the PC set's low glyphs keeps every other
// cell in its column: the bytes for the game's texts, worked out by hand.
#include "terminal/placed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace corvreel {
namespace {

struct PlacedCase {
  const char* what;
  std::string text;
  int column, row;
  std::string placed;
};

TEST(PlacedText, DrawsLowGlyphsOverBlanksAndSetsTheCursorAroundThem) {
  const PlacedCase cases[] = {
      {"no low glyph", "\x1b[1;37mBAR", 16, 7, "\x1b[1;37mBAR"},
      {"glyphs above 127", "\x1b[0;35m\xfe\x1b[1;37m8\x1b[0;35m\xfe", 16, 7,
       "\x1b[0;35m\xfe\x1b[1;37m8\x1b[0;35m\xfe"},
      {"three hearts", "\x1b[1;31m\x03\x03\x03", 27, 7,
       "\x1b[1;31m   \x1b[7;27H\x03\x03\x03\x1b[7;30H"},
      {"a note between bars", "\x1b[1;34m\xf0\x1b[37m\x0e\x1b[34m\xf0", 38, 7,
       "\x1b[1;34m\xf0\x1b[37m \x1b[7;39H\x0e\x1b[7;40H\x1b[34m\xf0"},
      {"two runs",
       "a\x03"
       "b\x0e\x0e",
       1, 25, "a \x1b[25;2H\x03\x1b[25;3Hb  \x1b[25;4H\x0e\x0e\x1b[25;6H"},
      {"the bell takes no cell", "\x07\x03", 5, 1, "\x07 \x1b[1;5H\x03\x1b[1;6H"},
      {"empty", "", 16, 7, ""},
  };
  for (const PlacedCase& c : cases) {
    EXPECT_EQ(PlacedText(c.text, c.column, c.row), c.placed) << c.what;
  }
}

}  // namespace
}  // namespace corvreel
