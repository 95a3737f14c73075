#include "terminal/placed_text.h"

namespace corvreel {
namespace {

constexpr char kEsc = '\x1b';

// A byte below 32 that a PC-set terminal draws as a glyph. ESC opens a sequence; the bell,
// backspace, LF, CR and NUL padding act and take no cell.
bool LowGlyph(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 && byte != 0x1B && byte != 0x00 && byte != 0x07 && byte != 0x08 &&
         byte != 0x0A && byte != 0x0D;
}

std::string Move(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The length of the sequence at the start of `text` (ESC, "[" , parameters, final byte).
std::size_t SequenceLength(std::string_view text) {
  std::size_t end = 1;
  if (end < text.size() && text[end] == '[') ++end;
  while (end < text.size()) {
    const auto byte = static_cast<unsigned char>(text[end++]);
    if (byte >= 0x40 && byte <= 0x7E) break;
  }
  return end;
}

}  // namespace

std::string PlacedText(std::string_view text, int column, int row) {
  std::string placed;
  placed.reserve(text.size() + 24);
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == kEsc) {
      const std::size_t length = SequenceLength(text.substr(at));
      placed.append(text.substr(at, length));
      at += length;
      continue;
    }
    if (!LowGlyph(c)) {
      placed += c;
      if (static_cast<unsigned char>(c) >= 0x20) ++column;
      ++at;
      continue;
    }
    std::size_t run = 0;
    while (at + run < text.size() && LowGlyph(text[at + run])) ++run;
    const int width = static_cast<int>(run);
    placed.append(run, ' ');
    placed += Move(column, row);
    placed.append(text.substr(at, run));
    column += width;
    placed += Move(column, row);
    at += run;
  }
  return placed;
}

}  // namespace corvreel
