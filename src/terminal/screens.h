// The door's two screens. What the game draws is gathered for the caller's line and the sysop's
// console and leaves in one system call each per screen update: before every pause and every
// wait for a key, and whenever what is gathered reaches kMostGatheredBytes, so that a caller
// whose keys are answered faster than the door waits (a flood of refused keys, each echoed and
// taken back) costs a bounded buffer and a write now and then. The caller's part goes out in
// the caller's character set and the line's own encoding (telnet); the caller's screen in view
// is kept, to be drawn again whole (a late terminal answer, a window grown back).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"
#include "terminal/caller_charset.h"
#include "terminal/caller_input.h"
#include "terminal/game_state.h"

namespace corvreel {

// The most output the door gathers for either screen before it writes it. A screen update is
// smaller, so it still leaves in one write.
inline constexpr std::size_t kMostGatheredBytes = 16 * 1024;

// The most the door keeps of the caller's screen in view (what it sent since the screen was last
// cleared), to draw it again whole; past it, the screen is drawn again at its next clearing.
inline constexpr std::size_t kMostScreenBytes = 64 * 1024;

// A place in the caller's screen in view, to return it to (see Screens::ReturnTo).
struct ScreenMark {
  long clearing = -1;  // which clearing of the screen it belongs to
  std::size_t bytes = 0;
};

class Screens {
 public:
  // `write_limit` says how long a whole write may take from now (seconds): the visit's last
  // moment.
  Screens(SessionState& s, Platform& io, CallerInput& caller, std::function<double()> write_limit);

  // The caller's screen is drawn: a remote visit with a line.
  bool Remote() const { return io_.link != nullptr && s_.CommPort != "LOCAL"; }

  void SendText(std::string_view text);    // both screens (the caller's unless local)
  void GotoXY(float column, float row);    // the cursor moved on both screens
  void ToCaller(std::string_view bytes);   // the caller's screen only
  void Aside(std::string_view bytes);      // to the caller, no part of the screen (a bell, a tune)
  void ToConsole(std::string_view bytes);  // the sysop's console only
  void LocalLine(std::string_view text);   // a plain line for the sysop, with CR LF
  void ClearBoth();                        // both screens cleared, as screen files do it
  // A question to the caller's terminal: written at once, as it is, never through the UTF-8
  // text (the question's no-break space is UTF-8 already), and no part of the screen.
  void Ask(std::string_view question);
  // Writes what is gathered for both screens, the caller's part in its encoding.
  void Write();
  // The same, the caller's part given at most `seconds` (the last words of an abrupt end).
  void WriteWithin(double seconds);

  // Whether the caller's terminal wraps a line at its window's edge (as it does at first) or cuts
  // it there: cut while the window is narrower than the screens, so that each row stays in its
  // row. Wrapping is given back when the program ends.
  void WrapLines(bool on);
  bool WrapsLines() const { return wraps_; }

  // The caller's screen takes UTF-8 from now on (or code page 437).
  void UseUtf8(bool utf8) { utf8_ = utf8; }

  // The caller's screen in view drawn again whole, from what was sent since it was cleared.
  void Redraw();
  // Where the screen in view stands now; ReturnTo forgets what was drawn after it (a screen that
  // draws its parts again over what an animation left), true when it could.
  ScreenMark Mark() const { return {clearings_, screen_.size()}; }
  bool ReturnTo(ScreenMark mark);

  // The room kept for gathering output, for both screens: the most ever gathered (each write's
  // own copy, in the caller's encoding, is at most three times the caller's part).
  std::size_t GatheredBytes() const { return to_caller_.capacity() + to_console_.capacity(); }

 private:
  void WriteLink(std::string_view bytes);
  // Writes what is gathered once it has reached its bound.
  void Gathered();
  // Keeps the caller's bytes as part of the screen in view.
  void KeepOnScreen(std::string_view bytes);

  SessionState& s_;
  Platform& io_;
  CallerInput& caller_;
  std::function<double()> write_limit_;
  double limit_now_ = -1;  // a write's limit set for this once (WriteWithin); negative for none
  bool utf8_ = false;      // the caller's screen takes UTF-8
  bool wraps_ = true;      // the caller's terminal wraps lines
  CallerTextEncoder utf8_text_;  // and this makes it
  std::string translated_;       // the caller's bytes in UTF-8; kept for its capacity
  std::string to_caller_;
  std::string sending_;  // the caller's bytes while they are written; kept for its capacity
  std::string to_console_;
  std::string screen_;        // what the caller's screen in view was drawn with
  bool screen_whole_ = true;  // screen_ holds all of it (within kMostScreenBytes)
  long clearings_ = 0;        // how often the caller's screen was cleared
};

}  // namespace corvreel
