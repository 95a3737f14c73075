// Asking the caller's terminal what it is, for the settings left to `auto`. Before the first
// screen the door asks for the terminal's attributes and for the cursor position on both sides
// of a zero-width no-break space (EF BB BF): a UTF-8 terminal reads the three bytes as one
// character of no width and stays put, a code page 437 terminal draws three. A CTerm terminal
// (SyncTERM) names itself in its attributes: ESC "[=67;84;101;114;109;" version "c".
//
// How long the door waits for the answers follows the line's round trip, timed from the first
// exchange on it: the question, with the door's telnet offers before it. Whatever comes back
// first (the client's telnet reply, or a first answer) comes one round trip after the asking,
// and the terminal's answers, if it gives any, come with it or just after. Until anything comes
// back the door waits as long as the slowest line it serves needs.
#pragma once

#include <optional>
#include <string_view>

#include "terminal/caller_settings.h"

namespace corvreel {

// What the terminal's answers say.
struct TerminalFacts {
  bool answered = false;  // some answer came
  bool utf8 = false;      // the no-break space left the cursor in its column (or moved it one)
  bool cterm = false;     // the attributes name CTerm
};

class TerminalProbe {
 public:
  // Seconds a terminal takes to answer past the line's round trip, at most; a terminal near at
  // hand answers within them, and the door never waits less.
  static constexpr double kAnswerSeconds = 1.0;
  // Seconds the door waits at most: a terminal two seconds of round trip away answers within
  // them. Answers that come later still count (Door::SetUpCallerTerminal).
  static constexpr double kLongestWait = 3.0;

  // The question goes out at `asked_at` (seconds on the clock's steady scale).
  explicit TerminalProbe(double asked_at = 0) : asked_at_(asked_at) {}

  // The question, in one piece: the cursor to column 1, the attributes request, a position
  // request, the no-break space, a second position request, and the row erased again. The
  // attributes come first, so once the second position is in, every answer has come.
  static std::string_view Request();

  // One answer as the caller's input hands it over, a whole sequence from ESC on: a position
  // report ESC "[" row ";" column "R" or attributes ESC "[" "?" or "=" ... "c". Anything else is
  // ignored.
  void Take(std::string_view answer);

  // The second position is in: nothing more is to come.
  bool Complete() const { return second_.has_value(); }
  TerminalFacts Facts() const;

  // Something came back from the caller's side at `now`: a telnet reply or answers. The first
  // time is the round trip's end.
  void Heard(double now);
  // When the door stops waiting for answers that have not come: the round trip and
  // kAnswerSeconds past the asking (at least kAnswerSeconds), or kLongestWait while nothing has
  // come back; never later than kLongestWait.
  double Deadline() const;

 private:
  struct Position {
    long row;
    long column;
  };
  double asked_at_;
  std::optional<double> heard_at_;
  std::optional<Position> first_, second_;
  bool answered_ = false;
  bool cterm_ = false;
};

// The settings with `auto` decided: the character set from the cursor (no answer means code page
// 437); music in CTerm's dialect for a CTerm terminal and none for every other, whatever its
// character set. Only CTerm says it plays music: a VT-class terminal (xterm, PuTTY, tmux, also
// behind a translating host) takes ESC "[" "M" for Delete Line and prints the tune's letters, and
// a terminal that does not answer may be any of them. Classic music is the sysop's choice alone.
CallerSettings DecideSettings(CallerSettings chosen, const TerminalFacts& facts);

}  // namespace corvreel
