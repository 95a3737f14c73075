// Code page 437, the character set of the game's screens, and its Unicode form: for screens
// that show UTF-8 (the sysop's console, a caller's UTF-8 terminal) and for keys a UTF-8
// terminal sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvreel {

// The Unicode character that a code page 437 byte shows. Bytes below 32 and 127 show their
// glyphs (0x03 a heart, 0x0E a music note, 0x7F a house); callers that want a control byte to
// act as one pass it on before asking.
char32_t Cp437ToUnicode(unsigned char byte);

// The code page 437 byte that shows a Unicode character, if there is one. Printable ASCII
// maps to itself; control characters and characters with no glyph in the page have none.
std::optional<unsigned char> UnicodeToCp437(char32_t code);

// Appends a Unicode character as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

// Code page 437 bytes as UTF-8 for the sysop's console: control bytes pass unchanged, except
// 0x03 (a heart) and 0x0E (a music note), which the game shows as glyphs.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace corvreel
