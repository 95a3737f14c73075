// What the caller's terminal is, where the sysop left it to the door (`auto`): asked before the
// first screen, the character set and the music dialect decided from its answers, and answers
// that come later still taken (the screen in view then drawn again in what they say). And the
// caller's window, as telnet tells it or else the terminal the line is on: a caller whose window
// is smaller than the screens is told once; while it is narrower, the terminal cuts the screens'
// rows at its edge instead of wrapping them; a window that stops or starts being too small gets
// the screen in view drawn again.
#pragma once

#include <optional>
#include <string_view>

#include "platform/platform.h"
#include "terminal/caller_input.h"
#include "terminal/caller_settings.h"
#include "terminal/keys.h"
#include "terminal/line_reader.h"
#include "terminal/screens.h"
#include "terminal/terminal_probe.h"

namespace corvreel {

// The least window, in columns and rows, the screens are drawn for.
inline constexpr int kLeastColumns = 80;
inline constexpr int kLeastRows = 24;

// What the caller is told, once, when the window is smaller than that.
inline constexpr std::string_view kSmallWindowNotice =
    "\r\nYour window is smaller than 80x24: please make it larger to see the whole casino.\r\n";

class CallerTerminal {
 public:
  // `settings`: the caller's character set and music dialect, as the sysop set them; `auto`
  // is decided here.
  CallerTerminal(Platform& io, LocalKeys& keys, CallerInput& caller, LineReader& line,
                 Screens& screens, CallerSettings& settings)
      : io_(io),
        keys_(keys),
        caller_(caller),
        line_(line),
        screens_(screens),
        settings_(settings) {}

  // The caller's screens and keys in this character set from now on.
  void UseCharset(CharsetChoice charset);
  // Before the first screen: asks the caller's terminal what it is where a setting is `auto`
  // (waiting for its answers as long as TerminalProbe::Deadline says), then uses what was
  // decided; the window's size, where the line's terminal knows it already.
  void SetUp();
  // What came with the caller's keys besides them: late answers to the terminal's question (the
  // settings change to what they say and the screen in view is drawn again) and the window's
  // size (told to the caller here when the window is too small). A window large enough, told
  // again after its first size (grown back, or changed as a phone that turns changes it), has
  // the screen in view drawn again whole: a terminal may have wrapped or cut what it showed.
  void TakeNews();

 private:
  TerminalFacts Ask();
  // A window size told since last asked, telnet's before the line's: true when the screen in
  // view, if `drawn`, is to be drawn again for it.
  bool TakeWindow(bool drawn);

  Platform& io_;
  LocalKeys& keys_;
  CallerInput& caller_;
  LineReader& line_;
  Screens& screens_;
  CallerSettings& settings_;
  std::optional<TerminalProbe> late_probe_;  // the question's answers still to come
  CallerSettings chosen_settings_;           // the settings before `auto` was decided
  bool window_small_ = false;                // the caller's window is smaller than the screens
  bool told_small_ = false;                  // and the caller was told
  bool size_told_ = false;                   // the window's size came once already
  bool telnet_window_ = false;               // telnet told a size: the line's own is not used
};

}  // namespace corvreel
