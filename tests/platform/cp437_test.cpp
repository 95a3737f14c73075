#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace corvreel {
namespace {

// The upper half of the code page as Python's cp437 codec decodes it, written out by hand.
constexpr std::u32string_view kUpperHalf =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

TEST(Cp437, UpperHalfShowsAndComesBack) {
  ASSERT_EQ(kUpperHalf.size(), 128u);
  for (unsigned byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<unsigned char>(byte)), kUpperHalf[byte - 128]) << byte;
    EXPECT_EQ(UnicodeToCp437(kUpperHalf[byte - 128]), byte) << byte;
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
