// Code page 437 as the PC draws it, written out by hand for tests: the glyphs of bytes 1 to 31,
// 127 and 128 to 255.
#pragma once

#include <string>
#include <string_view>

namespace corvreel::testing {

// Byte 0 is a blank here; no game text holds it.
inline constexpr std::u32string_view kCp437LowGlyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
inline constexpr char32_t kCp437House = U'⌂';
inline constexpr std::u32string_view kCp437HighHalf =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// UTF-8 of one character, written out apart from the program's own encoder (up to three bytes,
// all the page needs).
inline std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The glyph a byte shows as a character.
inline char32_t Cp437Glyph(unsigned char byte) {
  if (byte < 0x20) return kCp437LowGlyphs[byte];
  if (byte == 0x7F) return kCp437House;
  if (byte < 0x80) return byte;
  return kCp437HighHalf[byte - 0x80];
}

}  // namespace corvreel::testing
