// The keys of a visit: every wait for a key goes through GetKey, which takes one key from the
// sysop's keyboard or the caller's line, drops what was typed before the prompt, and runs the
// watchdog when it is due; InputField builds a short typed entry on it. A waiting door blocks
// on both key sources until a key arrives or the watchdog is due.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "terminal/caller_input.h"
#include "terminal/caller_terminal.h"
#include "terminal/game_state.h"
#include "terminal/keys.h"
#include "terminal/line_reader.h"
#include "terminal/screens.h"
#include "terminal/watchdog.h"

namespace corvreel {

class KeyInput {
 public:
  // `end_at_once` ends the program at once, for the sysop's | key; it does not return.
  KeyInput(SessionState& s, Platform& io, LocalKeys& keys, CallerInput& caller, LineReader& line,
           CallerTerminal& terminal, Screens& screens, Watchdog& watchdog,
           std::function<void()> end_at_once)
      : s_(s),
        io_(io),
        keys_(keys),
        caller_(caller),
        line_(line),
        terminal_(terminal),
        screens_(screens),
        watchdog_(watchdog),
        end_at_once_(std::move(end_at_once)) {}

  // One key into ExitReason, upper case; echoed when `echo` is "Y". Drops what the caller and
  // the sysop typed before the wait began.
  void GetKey(std::string_view echo);
  // Up to `length` accepted keys typed at the column and row; Enter ends it sooner. Type-ahead
  // is dropped once, when the entry begins; then every key counts in the order it came.
  std::string InputField(int length, float column, float row);

 private:
  void WaitForKey(std::string_view echo, bool drop_type_ahead);

  SessionState& s_;
  Platform& io_;
  LocalKeys& keys_;
  CallerInput& caller_;
  LineReader& line_;
  CallerTerminal& terminal_;
  Screens& screens_;
  Watchdog& watchdog_;
  std::function<void()> end_at_once_;
};

}  // namespace corvreel
