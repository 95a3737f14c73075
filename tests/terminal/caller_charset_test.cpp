// The caller's screen in UTF-8: every byte of code page 437 in text, inside a control sequence
// and inside ANSI music, and the same output however the bytes are cut into pieces.
#include "terminal/caller_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cp437_glyphs.h"

namespace corvreel {
namespace {

using testing::Cp437Glyph;
using testing::Utf8Of;

std::string Byte(unsigned b) {
  return std::string(1, static_cast<char>(b));
}

// What a byte becomes in text: the bell, backspace, LF, CR, ESC and NUL pass; every other byte is
// its glyph.
std::string InText(unsigned b) {
  switch (b) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x0A:
    case 0x0D:
    case 0x1B:
      return Byte(b);
  }
  return Utf8Of(Cp437Glyph(static_cast<unsigned char>(b)));
}

std::string Encode(std::string_view cp437) {
  return CallerTextEncoder().Encode(cp437);
}

TEST(CallerCharset, EveryByteInText) {
  for (unsigned b = 0; b < 256; ++b) {
    // Text around it, so that what follows shows the byte left no sequence open (ESC alone
    // opens one: the "q" after it is its final byte, as it stays in both cases).
    EXPECT_EQ(Encode("a" + Byte(b) + "q\x03"), "a" + InText(b) + "q" + Utf8Of(U'♥')) << b;
  }
  EXPECT_EQ(Encode("\xb0\xb1\xb2\xdb YOU JUST WON $490! \x03\x0e\x01"),
            "░▒▓█ YOU JUST WON $490! ♥♫☺");
}

// Inside ESC "[" ... every byte a sequence may hold passes; a byte it may not hold ends the
// sequence and is text. After the final "m" a music note is a glyph again.
TEST(CallerCharset, EveryByteInsideAControlSequence) {
  for (unsigned b = 0; b < 256; ++b) {
    const std::string in = "\x1b[1;" + Byte(b) + "m\x0e";
    const std::string passes = b >= 0x20 && b <= 0x7E ? Byte(b) : InText(b);
    EXPECT_EQ(Encode(in), "\x1b[1;" + passes + "m" + Utf8Of(U'♫')) << b;
  }
  // A cursor move's digits are not glyphs, nor are the letters of a two-byte sequence.
  EXPECT_EQ(Encode("\x1b[24;1H\x1b"
                   "7\x1b(B\xc4"),
            "\x1b[24;1H\x1b"
            "7\x1b(B─");
}

// Inside a tune every printable byte passes and byte 14 closes it unchanged; any other byte ends
// the tune and is text, and a later byte 14 is then a music-note glyph.
TEST(CallerCharset, EveryByteInsideAnsiMusic) {
  for (const std::string_view open : {"\x1b[M", "\x1b[N", "\x1b[|"}) {
    for (unsigned b = 0; b < 256; ++b) {
      const std::string in = std::string(open) + "BO3" + Byte(b) + "L44F\x0e\x0e";
      std::string want;
      if (b == 0x0E) {
        want = std::string(open) + "BO3\x0e" + "L44F" + Utf8Of(U'♫') + Utf8Of(U'♫');
      } else if (b >= 0x20 && b <= 0x7E) {
        want = std::string(open) + "BO3" + Byte(b) + "L44F\x0e" + Utf8Of(U'♫');
      } else if (b == 0x1B) {
        // A new sequence: ESC "L" is complete, and the tune is over.
        want = std::string(open) + "BO3\x1bL44F" + Utf8Of(U'♫') + Utf8Of(U'♫');
      } else {
        want = std::string(open) + "BO3" + InText(b) + "L44F" + Utf8Of(U'♫') + Utf8Of(U'♫');
      }
      EXPECT_EQ(Encode(in), want) << open.substr(2) << " " << b;
    }
  }
  // Parameters make ESC [ M the terminal's delete-line, not music.
  EXPECT_EQ(Encode("\x1b[2M\x0e"), "\x1b[2M" + Utf8Of(U'♫'));
}

// A sequence or a tune cut between two pieces (as two screen updates may cut it) passes as it
// does whole, at every place of the cut.
TEST(CallerCharset, PiecesGiveWhatTheWholeGives) {
  const std::string stream =
      "\x1b[1;34m\xf0\x1b[37m\x0e\x1b[34m\xf0"  // the notes on a reel
      "\x1b[24;1H\x1b[MBO3L44F\x0e\r"           // a tune
      "\x1b[|MFO4T255L64ABCDEFG\x0e\x03\x1b[0m\xc9\xcd\xbb";
  const std::string whole = Encode(stream);
  EXPECT_EQ(whole,
            "\x1b[1;34m≡\x1b[37m♫\x1b[34m≡\x1b[24;1H\x1b[MBO3L44F\x0e\r"
            "\x1b[|MFO4T255L64ABCDEFG\x0e♥\x1b[0m╔═╗");
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    CallerTextEncoder encoder;
    std::string out;
    encoder.Encode(std::string_view(stream).substr(0, cut), out);
    encoder.Encode(std::string_view(stream).substr(cut), out);
    EXPECT_EQ(out, whole) << "cut at " << cut;
  }
  CallerTextEncoder encoder;
  std::string out;
  for (const char c : stream) encoder.Encode(std::string_view(&c, 1), out);
  EXPECT_EQ(out, whole);
}

// ------------------------------------------------------------ pieces of whole characters

struct PieceCase {
  const char* what;
  std::string utf8;
  std::size_t limit, piece;
};

TEST(Utf8Pieces, EndBetweenCharacters) {
  const std::string a(6, 'a');
  const PieceCase cases[] = {
      {"fits", "ab\xe2\x95\x94", 5, 5},
      {"plain text is cut at the limit", a, 4, 4},
      {"a character that ends at the limit",
       "ab\xe2\x95\x94"
       "c",
       5, 5},
      {"a character cut after its first byte", "abcd\xe2\x95\x94", 5, 4},
      {"a character cut after its second byte", "abc\xe2\x95\x94", 5, 3},
      {"a two-byte character cut", "abcd\xc3\xa9", 5, 4},
      {"a four-byte character cut after its third byte", "ab\xf0\x9f\x8e\xb5", 5, 2},
      {"no character starts near the cut", "a\x80\x80\x80\x80\x80\x80", 5, 5},
      {"empty", "", 4, 0},
  };
  for (const PieceCase& c : cases) {
    EXPECT_EQ(WholeCharactersWithin(c.utf8, c.limit), c.piece) << c.what;
  }
}

}  // namespace
}  // namespace corvreel
