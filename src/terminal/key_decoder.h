// The caller's keys from the bytes a terminal sends. One key is one byte of code page 437, with
// these exceptions, whatever way the line split the bytes into reads:
// - Enter is CR, CR LF, CR NUL or a lone LF: always the one key CR.
// - DEL, which most terminals send for Backspace, is Backspace (byte 8).
// - A cursor or function key's escape sequence (ESC [ ... final byte, ESC O x) is one key, the
//   sequence itself. ESC with nothing after it within kLoneEscapeSeconds is the ESC key.
// - From a UTF-8 terminal, a character is one key: its code page 437 byte where it has one,
//   else its UTF-8 bytes, a key no field takes.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace corvreel {

enum class CallerCharset { kCp437, kUtf8 };

// The keys kept until the game takes them. More than any prompt takes: a caller who sends
// without end loses what comes past them, as the next prompt would drop it as type-ahead.
inline constexpr std::size_t kKeysKept = 128;

// How long an ESC waits for the rest of an escape sequence before it counts as the ESC key.
inline constexpr double kLoneEscapeSeconds = 0.2;

// A key that is no character: an escape sequence, the ESC key, a PC extended key (byte 0 and a
// scan code) or a character code page 437 cannot show. It is never echoed, no entry field takes
// it, and it is no command.
bool IsSilentKey(std::string_view key);

// A terminal's answer to a question the door asked: a cursor position report (ESC [ ... R) or
// device attributes (ESC [ ? ... c, ESC [ = ... c). Never a key.
bool IsTerminalAnswer(std::string_view sequence);

class KeyDecoder {
 public:
  void SetCharset(CallerCharset charset) { charset_ = charset; }

  // Takes in the caller's bytes as they arrived at `now` (seconds on any steady scale).
  void Push(std::string_view bytes, double now);
  // The next whole key, or empty when none is complete at `now`.
  std::string Take(double now);
  // When a held ESC becomes the ESC key; a negative value when none is held.
  double Deadline() const {
    return state_ == State::kEscape ? escape_at_ + kLoneEscapeSeconds : -1;
  }
  // Drops every whole key; the key in the middle of arriving is dropped when it is complete.
  void DropWholeKeys();
  // The terminal's answers that have come, oldest first; emptied. They are never keys.
  std::vector<std::string> TakeAnswers();
  // What the decoder holds of the caller's input, in bytes: bounded whatever came.
  std::size_t HeldBytes() const;

 private:
  enum class State { kText, kEscape, kControlSequence, kSingleShift, kUtf8 };
  void Byte(unsigned char byte);
  void Key(std::string key);
  void StartOver(unsigned char byte);  // ends an unfinished key and reads `byte` afresh
  void EndLoneEscape(double now);

  CallerCharset charset_ = CallerCharset::kCp437;
  State state_ = State::kText;
  std::string partial_;     // the key arriving
  int utf8_left_ = 0;       // continuation bytes still to come
  char32_t utf8_code_ = 0;  // the character they build
  bool after_cr_ = false;   // an LF or NUL right after CR belongs to that Enter
  bool drop_partial_ = false;
  double escape_at_ = 0;
  std::deque<std::string> keys_;
  std::vector<std::string> answers_;
};

}  // namespace corvreel
