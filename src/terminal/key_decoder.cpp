#include "terminal/key_decoder.h"

#include <optional>
#include <utility>

#include "platform/cp437.h"

namespace corvreel {
namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;

// Longer sequences are kept to this length: no terminal sends one, and a caller who sends an
// endless one holds no more than this.
constexpr std::size_t kLongestSequence = 32;

// The terminal answers kept for whoever asked.
constexpr std::size_t kAnswersKept = 16;

bool IsFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsSequenceByte(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3F;
}

// The first byte of a UTF-8 character: how many bytes follow it and the bits it carries.
std::optional<std::pair<int, char32_t>> Utf8Lead(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return std::pair{1, char32_t(byte & 0x1F)};
  if (byte >= 0xE0 && byte <= 0xEF) return std::pair{2, char32_t(byte & 0x0F)};
  if (byte >= 0xF0 && byte <= 0xF4) return std::pair{3, char32_t(byte & 0x07)};
  return std::nullopt;
}

}  // namespace

bool IsSilentKey(std::string_view key) {
  if (key.empty()) return false;
  const auto first = static_cast<unsigned char>(key[0]);
  return first == kEsc || (first == kNul && key.size() == 2) || (first >= 0xC0 && key.size() >= 2);
}

void KeyDecoder::Push(std::string_view bytes, double now) {
  EndLoneEscape(now);
  for (char c : bytes) {
    Byte(static_cast<unsigned char>(c));
    if (state_ == State::kEscape && partial_.size() == 1) escape_at_ = now;
  }
}

std::string KeyDecoder::Take(double now) {
  EndLoneEscape(now);
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool IsTerminalAnswer(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[0] != '\x1b' || sequence[1] != '[') return false;
  const char final = sequence.back();
  return final == 'R' || (final == 'c' && (sequence[2] == '?' || sequence[2] == '='));
}

std::size_t KeyDecoder::HeldBytes() const {
  std::size_t held = partial_.capacity();
  for (const std::string& key : keys_) held += sizeof key + key.capacity();
  for (const std::string& answer : answers_) held += sizeof answer + answer.capacity();
  return held;
}

std::vector<std::string> KeyDecoder::TakeAnswers() {
  return std::exchange(answers_, {});
}

void KeyDecoder::DropWholeKeys() {
  keys_.clear();
  drop_partial_ = state_ != State::kText;
}

void KeyDecoder::EndLoneEscape(double now) {
  if (state_ == State::kEscape && now >= escape_at_ + kLoneEscapeSeconds) {
    state_ = State::kText;
    Key(std::exchange(partial_, {}));
  }
}

void KeyDecoder::Key(std::string key) {
  const bool drop = std::exchange(drop_partial_, false);
  if (IsTerminalAnswer(key)) {
    // Only the door's own questions want answers, and few: a caller who floods them holds no
    // more than the newest ones.
    if (answers_.size() == kAnswersKept) answers_.erase(answers_.begin());
    answers_.push_back(std::move(key));
    return;
  }
  if (drop || keys_.size() == kKeysKept) return;
  keys_.push_back(std::move(key));
}

void KeyDecoder::StartOver(unsigned char byte) {
  State was = state_;
  state_ = State::kText;
  // An unfinished sequence is still one key that is no character; an unfinished UTF-8
  // character is one too.
  if (was != State::kText) Key(std::exchange(partial_, {}));
  Byte(byte);
}

void KeyDecoder::Byte(unsigned char byte) {
  switch (state_) {
    case State::kText:
      break;
    case State::kEscape:
      if (byte == '[') {
        partial_ += static_cast<char>(byte);
        state_ = State::kControlSequence;
      } else if (byte == 'O') {
        partial_ += static_cast<char>(byte);
        state_ = State::kSingleShift;
      } else {
        StartOver(byte);  // the ESC key, then this byte
      }
      return;
    case State::kControlSequence:
      if (IsFinalByte(byte)) {
        partial_ += static_cast<char>(byte);
        state_ = State::kText;
        Key(std::exchange(partial_, {}));
      } else if (IsSequenceByte(byte)) {
        if (partial_.size() < kLongestSequence) partial_ += static_cast<char>(byte);
      } else {
        StartOver(byte);
      }
      return;
    case State::kSingleShift:
      partial_ += static_cast<char>(byte);
      state_ = State::kText;
      Key(std::exchange(partial_, {}));
      return;
    case State::kUtf8:
      if ((byte & 0xC0) != 0x80) {
        StartOver(byte);
        return;
      }
      partial_ += static_cast<char>(byte);
      utf8_code_ = (utf8_code_ << 6) | (byte & 0x3F);
      if (--utf8_left_ > 0) return;
      state_ = State::kText;
      if (const auto cp437 = UnicodeToCp437(utf8_code_); cp437 && *cp437 >= 0x80) {
        partial_.clear();
        Key(std::string(1, static_cast<char>(*cp437)));
      } else {
        // No glyph in the page, or a character that would pose as a plain byte (an overlong
        // form): a key no field takes.
        Key(std::exchange(partial_, {}));
      }
      return;
  }

  // Text.
  const bool after_cr = std::exchange(after_cr_, false);
  if (after_cr && (byte == kLf || byte == kNul)) return;  // the rest of that Enter
  if (byte == kCr || byte == kLf) {
    after_cr_ = byte == kCr;
    Key(std::string(1, static_cast<char>(kCr)));
  } else if (byte == kDel) {
    Key(std::string(1, static_cast<char>(kBackspace)));
  } else if (byte == kEsc) {
    partial_.assign(1, static_cast<char>(kEsc));
    state_ = State::kEscape;
  } else if (charset_ == CallerCharset::kUtf8 && byte >= 0x80) {
    if (const auto lead = Utf8Lead(byte)) {
      partial_.assign(1, static_cast<char>(byte));
      utf8_left_ = lead->first;
      utf8_code_ = lead->second;
      state_ = State::kUtf8;
    } else {
      // A byte that starts no UTF-8 character; kept with a mark so that it is no character.
      Key(std::string{static_cast<char>(0xC0), static_cast<char>(byte)});
    }
  } else {
    Key(std::string(1, static_cast<char>(byte)));
  }
}

}  // namespace corvreel
