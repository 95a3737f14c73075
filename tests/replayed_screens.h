// The caller's bytes replayed on terminals of different kinds: tunes taken out as a terminal that
// plays them shows nothing of them, code page 437 drawn as a PC-set terminal draws it (or with
// some glyphs drawn as nothing, as a translating host leaves them), and the places where the
// game moves the cursor, at which two replays are compared.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "cp437_glyphs.h"
#include "text_shape.h"

namespace corvreel::testing {

// A terminal that plays ANSI music shows none of it: each tune, from its introducer to byte
// 14, is taken out of the bytes before they are drawn.
inline std::string WithoutMusic(const std::string& bytes) {
  std::string shown;
  std::size_t at = 0;
  for (;;) {
    std::size_t tune = std::string::npos;
    for (const char* open : {"\x1b[M", "\x1b[N", "\x1b[|"}) {
      tune = std::min(tune, bytes.find(open, at));
    }
    if (tune == std::string::npos) break;
    shown += bytes.substr(at, tune - at);
    const std::size_t end = bytes.find('\x0e', tune);
    if (end == std::string::npos) return shown;
    at = end + 1;
  }
  return shown + bytes.substr(at);
}

// A code page 437 terminal: the bell, backspace, LF, CR and ESC act, every other byte is drawn
// as its glyph, except the bytes in `drawn_as_nothing`, which neither draw nor move the cursor
// (what ENiGMA½, Magicka or luit leave of the heart and the note). The result is what libvterm
// is given to draw it.
inline std::string AsCp437Terminal(std::string_view bytes, std::string_view drawn_as_nothing = {}) {
  std::string drawn;
  for (const char c : bytes) {
    if (drawn_as_nothing.find(c) != std::string_view::npos) continue;
    const auto byte = static_cast<unsigned char>(c);
    const bool acts = byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D || byte == 0x1B;
    drawn += acts ? std::string(1, c) : Utf8Of(Cp437Glyph(byte));
  }
  return drawn;
}

// The places where the game moves the cursor (ESC "[" row ";" column "H"): the screen is compared
// before each move, so every picture the caller sees is compared before the game draws on.
inline std::vector<std::size_t> Moves(const std::string& bytes) {
  std::vector<std::size_t> at;
  for (const ShapeFit& move : FindShapes(bytes, "\x1b[" + kDigits + ";" + kDigits + "H")) {
    at.push_back(move.at);
  }
  return at;
}

}  // namespace corvreel::testing
