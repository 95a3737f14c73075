// The name question of the SSH and telnet front end (reels-login), asked on the caller's line
// before the door begins. The caller's bytes go through telnet (where the line speaks it) and the
// door's key decoder, so every form of Enter (CR, CR LF, CR NUL, LF) ends the name, Backspace and
// DEL take back a character, and neither an escape sequence nor the client's telnet ever becomes
// part of it. What is typed is echoed, as telnet's offer to echo promises, except on a bare
// connection (`ssh -T`), whose client shows the line itself as it is typed.
// Bytes in, bytes out: no descriptor, no clock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/telnet.h"

namespace corvreel {

// The most characters a name keeps; the question takes no more.
inline constexpr std::size_t kLongestName = 30;
// The most bytes the question reads: past them the name typed so far is the answer, so a caller
// who sends without end holds it no longer than that.
inline constexpr std::size_t kMostQuestionBytes = 4096;

// The caller's line: a telnet connection (socat's or systemd's), a terminal the question sets to
// pass each key (SSH with a pseudo-terminal), or a bare connection that sends whole lines.
enum class NameLine { kTelnet, kTerminal, kBare };

class NameQuestion {
 public:
  explicit NameQuestion(NameLine line);

  // The question as the line carries it, after telnet's offers to echo and to suppress go-ahead.
  std::string Ask(std::string_view question);
  // Takes the caller's bytes and appends what goes back to the caller (the echo, telnet's
  // answers) to `out`. Bytes after the answer are not read.
  void Receive(std::string_view bytes, std::string& out);
  // Enter came, or the most bytes did.
  bool Answered() const { return answered_; }
  // The name: letters, digits, blanks, dots and dashes, no blank at either end; empty for none.
  std::string Name() const;

 private:
  void Key(const std::string& key, std::string& echo);
  void Send(std::string_view bytes, std::string& out);

  NameLine line_;
  std::optional<TelnetSession> telnet_;
  KeyDecoder keys_;
  std::string data_;  // one read's bytes, telnet taken out
  std::string name_;
  std::size_t received_ = 0;
  bool answered_ = false;
};

}  // namespace corvreel
