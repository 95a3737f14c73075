#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "cp437_glyphs.h"

namespace corvreel {
namespace {

// The page written out by hand for the tests.
using testing::kCp437HighHalf;

TEST(Cp437, UpperHalfShowsAndComesBack) {
  ASSERT_EQ(kCp437HighHalf.size(), 128u);
  for (unsigned byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<unsigned char>(byte)), kCp437HighHalf[byte - 128]) << byte;
    EXPECT_EQ(UnicodeToCp437(kCp437HighHalf[byte - 128]), byte) << byte;
  }
}

TEST(Cp437, AsciiIsItselfAndControlGlyphsHaveNoWayBack) {
  for (char32_t code = 32; code < 127; ++code) EXPECT_EQ(UnicodeToCp437(code), code);
  EXPECT_EQ(Cp437ToUnicode(0x03), U'♥');
  EXPECT_EQ(Cp437ToUnicode(0x0E), U'♫');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
  // A key typed as a glyph must not turn into a control byte.
  for (char32_t code : {U'♥', U'♫', U'⌂', U'€', U'\x1b', U'\x7f', char32_t{0x1F600}}) {
    EXPECT_EQ(UnicodeToCp437(code), std::nullopt) << static_cast<unsigned>(code);
  }
}

TEST(Cp437, Utf8OfEveryLength) {
  std::string out;
  for (char32_t code : {U'A', U'é', U'═', char32_t{0x1F600}}) AppendUtf8(out, code);
  EXPECT_EQ(out, "Aé═\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace corvreel
