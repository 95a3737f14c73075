// Asking the caller's terminal what it is, for the settings left to `auto`. Before the first
// screen the door asks for the terminal's attributes and for the cursor position on both sides
// of a zero-width no-break space (EF BB BF): a UTF-8 terminal reads the three bytes as one
// character of no width and stays put, a code page 437 terminal draws three. A CTerm terminal
// (SyncTERM) names itself in its attributes: ESC "[=67;84;101;114;109;" version "c".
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
  // How long the door waits for the answers; a terminal answers within a few round trips.
  static constexpr double kWaitSeconds = 1.0;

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

 private:
  struct Position {
    long row;
    long column;
  };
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
