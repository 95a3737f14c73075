// The caller's input as the door reads it: every byte that arrives goes through telnet (when the
// door speaks it on this line) and the key decoder, and the keys wait here in the order they
// came, to be taken one at a time. Nothing the caller sent is thrown away except where the door
// says so (type-ahead is dropped when a prompt begins, never a key in the middle of an entry) or
// past the bound on what is held: a few KiB, whatever the caller sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/telnet.h"

namespace corvreel {

// The most CallerInput holds of what the caller sent (keys, a key arriving, terminal answers,
// one read's data and replies), for reads of up to 4 KiB: whatever and however much comes.
inline constexpr std::size_t kMostHeldBytes = 24 * 1024;

class CallerInput {
 public:
  // A new line: telnet on or off. With telnet on, the door's offers go out with the next write.
  void Start(bool telnet);
  void SetCharset(CallerCharset charset) { keys_.SetCharset(charset); }

  // Bytes read from the line at `now` (seconds on the clock's steady scale).
  void Receive(std::string_view bytes, double now);
  // The next key, or empty when no whole key has come.
  std::string TakeKey(double now) { return keys_.Take(now); }
  // When a held ESC turns into the ESC key; negative when none is held.
  double Deadline() const { return keys_.Deadline(); }
  // What the caller sent before a prompt: dropped, so that it does not answer the prompt.
  void DropTypeAhead() { keys_.DropWholeKeys(); }

  // The terminal's answers to the door's questions, oldest first (see IsTerminalAnswer).
  std::vector<std::string> TakeAnswers() { return keys_.TakeAnswers(); }
  // The window size the caller's telnet client told last, once; empty when none since.
  std::optional<WindowSize> TakeWindowSize() {
    return telnet_ ? telnet_->TakeWindowSize() : std::nullopt;
  }
  // Whether the caller's telnet client has negotiated since last asked (TelnetSession).
  bool TakeNegotiated() { return telnet_ && telnet_->TakeNegotiated(); }

  // The door's bytes as the line carries them (0xFF doubled under telnet), after any replies
  // telnet owes the caller.
  void Encode(std::string_view bytes, std::string& out);
  // True when telnet owes the caller replies that no output has carried yet.
  bool HasReplies() const { return !replies_.empty(); }
  std::string TakeReplies();

  // What is held of the caller's input and telnet's replies, in bytes (libtelnet's own buffer
  // for a subnegotiation aside, which it bounds itself).
  std::size_t HeldBytes() const {
    return keys_.HeldBytes() + data_.capacity() + replies_.capacity();
  }

 private:
  std::optional<TelnetSession> telnet_;
  KeyDecoder keys_;
  std::string data_;  // the caller's own bytes of one read, telnet removed
  std::string replies_;
};

}  // namespace corvreel
