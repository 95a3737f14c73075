#include "terminal/caller_charset.h"

#include "platform/cp437.h"

namespace corvreel {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kMusicEnd = 0x0E;

// What a terminal does rather than shows: the bell, backspace, LF and CR, which the game sends
// as such. NUL is padding that no terminal draws. Every other byte below 32 is a glyph in text.
bool Acts(unsigned char byte) {
  return byte == 0x00 || byte == 0x07 || byte == 0x08 || byte == 0x0A || byte == 0x0D;
}

bool Between(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

void CallerTextEncoder::Take(unsigned char byte, std::string& out) {
  switch (state_) {
    case State::kText:
      break;
    case State::kEscape:
      if (byte == '[') {
        out += static_cast<char>(byte);
        state_ = State::kCsi;
        csi_has_bytes_ = false;
        return;
      }
      if (Between(byte, 0x20, 0x2F)) {
        out += static_cast<char>(byte);
        state_ = State::kEscapeIntermediate;
        return;
      }
      state_ = State::kText;
      if (Between(byte, 0x30, 0x7E)) {
        out += static_cast<char>(byte);
        return;
      }
      break;
    case State::kEscapeIntermediate:
      if (Between(byte, 0x20, 0x7E)) {
        out += static_cast<char>(byte);
        if (byte >= 0x30) state_ = State::kText;
        return;
      }
      state_ = State::kText;
      break;
    case State::kCsi:
      if (!csi_has_bytes_ && (byte == 'M' || byte == 'N' || byte == '|')) {
        out += static_cast<char>(byte);
        state_ = State::kMusic;
        return;
      }
      if (Between(byte, 0x20, 0x3F)) {
        out += static_cast<char>(byte);
        csi_has_bytes_ = true;
        return;
      }
      state_ = State::kText;
      if (Between(byte, 0x40, 0x7E)) {
        out += static_cast<char>(byte);
        return;
      }
      break;
    case State::kMusic:
      if (Between(byte, 0x20, 0x7E) || byte == kMusicEnd) {
        out += static_cast<char>(byte);
        if (byte == kMusicEnd) state_ = State::kText;
        return;
      }
      state_ = State::kText;
      break;
  }
  // Text, or a byte that ended a sequence and starts afresh.
  if (byte == kEsc) {
    out += static_cast<char>(byte);
    state_ = State::kEscape;
  } else if (Acts(byte)) {
    out += static_cast<char>(byte);
  } else {
    AppendUtf8(out, Cp437ToUnicode(byte));
  }
}

void CallerTextEncoder::Encode(std::string_view cp437, std::string& out) {
  out.reserve(out.size() + cp437.size() + cp437.size() / 2);
  for (const char c : cp437) Take(static_cast<unsigned char>(c), out);
}

std::string CallerTextEncoder::Encode(std::string_view cp437) {
  std::string out;
  Encode(cp437, out);
  return out;
}

std::size_t WholeCharactersWithin(std::string_view utf8, std::size_t limit) {
  if (utf8.size() <= limit) return utf8.size();
  // The cut falls before utf8[limit]; a continuation byte there belongs to a character that
  // starts at most three bytes earlier, and the piece ends before that character instead.
  auto continues = [&](std::size_t at) {
    return (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80;
  };
  for (std::size_t cut = limit; cut + 3 >= limit && cut > 0; --cut) {
    if (!continues(cut)) return cut;
  }
  return limit;
}

}  // namespace corvreel
