// The caller's screen in UTF-8. The game draws in code page 437; a caller on a UTF-8 terminal
// gets every character shown as UTF-8 through the same table as the sysop's console, the glyphs
// of bytes below 32 included (hearts, notes), while what the terminal acts on passes unchanged:
// escape and control sequences, the bell, CR, LF, backspace, and ANSI music up to its closing
// byte 14.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvreel {

// Code page 437 bytes in, UTF-8 out, a piece at a time. It remembers where it stands between
// pieces, so a sequence or a tune that one piece cuts in two still passes unchanged.
//
// A sequence is ESC followed by its bytes as terminals read them: ESC "[" parameters and a final
// byte, or ESC, intermediates and a final byte. ESC "[" followed at once by "M", "N" or "|"
// opens ANSI music, which runs over printable ASCII to byte 14. A byte that cannot stand where
// it comes (a glyph inside a sequence, anything but printable ASCII or byte 14 inside a tune)
// ends the sequence or tune and is taken as text.
class CallerTextEncoder {
 public:
  // Appends the UTF-8 form of `cp437` to `out`.
  void Encode(std::string_view cp437, std::string& out);
  std::string Encode(std::string_view cp437);

 private:
  enum class State : std::uint8_t { kText, kEscape, kEscapeIntermediate, kCsi, kMusic };
  void Take(unsigned char byte, std::string& out);

  State state_ = State::kText;
  bool csi_has_bytes_ = false;  // a parameter or intermediate since ESC "["
};

// The most bytes the door writes to a UTF-8 caller's line at once. A host that runs the door on a
// pseudo-terminal and translates what it reads (ENiGMA½ under `encoding: utf8`) decodes each read
// of up to 4,095 bytes on its own: a character cut between two reads is shown as U+FFFD. The door
// never cuts one itself: each write is whole characters that fit in one such read. The
// pseudo-terminal still joins and splits writes as its buffer fills, so such a host cuts some
// all the same; only code page 437, one byte a character, is safe from it.
inline constexpr std::size_t kUtf8WriteLimit = 4095;

// The length of the first piece of `utf8` to write: all of it when it fits in `limit` bytes,
// otherwise the longest start of at most `limit` bytes that ends between two characters. A
// stretch that is not UTF-8 (no character starts within three bytes before the cut) is cut at
// `limit`. `limit` is at least 4.
std::size_t WholeCharactersWithin(std::string_view utf8, std::size_t limit);

}  // namespace corvreel
