// The door's channels, as the game speaks to them: everything the game shows goes through here
// to the caller's line and the sysop's console, and every key comes from here, from the sysop's
// keyboard or the caller. The Door is the game's one handle on them; the work is its parts':
// the two screens (terminal/screens.h), the pauses (pacing.h), the watchdog (watchdog.h), the
// caller's terminal (caller_terminal.h) and the keys (key_input.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"
#include "terminal/caller_input.h"
#include "terminal/caller_settings.h"
#include "terminal/caller_terminal.h"
#include "terminal/game_state.h"
#include "terminal/key_input.h"
#include "terminal/keys.h"
#include "terminal/line_reader.h"
#include "terminal/pacing.h"
#include "terminal/screens.h"
#include "terminal/watchdog.h"

namespace corvreel {

// How the program ends: in order, with everything gathered sent to the caller first; or at
// once (the sysop's F2 and |), with only what the line takes without waiting.
enum class Ending { kInOrder, kAtOnce };

// Thrown to leave the program: unwinds to the end of the visit (core/visit_end.h), which lets
// the caller's line go and returns `status` to main and so to the BBS.
struct ProgramEnd {
  int status = 0;
  Ending ending = Ending::kInOrder;
};

// How long the last words of a program that ends at once may take on the caller's line.
inline constexpr double kAtOnceSeconds = 0.5;

class Door {
 public:
  Door(SessionState& state, Platform platform, std::filesystem::path game_dir = ".");
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  SessionState& s;
  Platform io;
  const std::filesystem::path dir;  // the game directory

  // The caller's character set and music dialect: as the sysop set them (main), then with
  // `auto` decided by SetUpCallerTerminal.
  CallerSettings caller_settings;

  // Output.
  void SendText(std::string_view text) { screens_.SendText(text); }  // the caller and the console
  void GotoXY(float column, float row) { screens_.GotoXY(column, row); }
  // The sysop's status row, and a run of the watchdog (CheckTimeouts), which may end the visit.
  void StatusLine();
  void PlaySound(std::string_view mode, std::string_view tune);
  void ToCaller(std::string_view bytes) { screens_.ToCaller(bytes); }    // none in local mode
  void ToConsole(std::string_view bytes) { screens_.ToConsole(bytes); }  // the sysop's only
  void LocalLine(std::string_view text) { screens_.LocalLine(text); }    // a line, with CR LF
  void ClearBoth() { screens_.ClearBoth(); }  // both screens cleared, as screen files do it
  void Flush();                               // sends what is gathered, and takes the hot keys
  void FlushOutput() { screens_.Write(); }    // sends what is gathered, keyboard left alone
  // Sends what is gathered, giving the caller's line at most `seconds`.
  void FlushWithin(double seconds) { screens_.WriteWithin(seconds); }
  bool Remote() const { return screens_.Remote(); }
  std::size_t GatheredBytes() const { return screens_.GatheredBytes(); }
  // The caller's line from now on (none in a local visit).
  void AttachLink(Link* link);
  // Before the first screen: what the caller's terminal is, where a setting is `auto`.
  void SetUpCallerTerminal() { terminal_.SetUp(); }

  // The caller's screen in view drawn again whole; where it stands now, and back to there.
  void RedrawScreen() { screens_.Redraw(); }
  ScreenMark MarkScreen() const { return screens_.Mark(); }
  bool ReturnScreenTo(ScreenMark mark) { return screens_.ReturnTo(mark); }

  // Time.
  void Pause(double seconds, bool local_key_ends = false) {  // in whole clock ticks
    pacer_.Pause(seconds, local_key_ends);
  }
  void PauseFor(double seconds, bool local_key_ends = false) {  // exactly that long
    pacer_.PauseFor(seconds, local_key_ends);
  }
  void CountedPause(double counts) { pacer_.CountedPause(counts); }
  void StartVisitClock() { watchdog_.StartVisitClock(); }
  double VisitClock() { return watchdog_.VisitClock(); }

  // Input.
  void GetKey(std::string_view echo) { input_.GetKey(echo); }
  std::string InputField(int length, float column, float row) {
    return input_.InputField(length, column, row);
  }
  void CheckTimeouts() { watchdog_.Check(); }
  LocalKeys& keys() { return keys_; }

  // The one way the program asks to end: in order, what is gathered is sent first; at once,
  // nothing is waited for. Unwinds (ProgramEnd) to the end of the visit, which lets the line go.
  [[noreturn]] void EndProgram(int status = 0, Ending ending = Ending::kInOrder);

 private:
  LocalKeys keys_;
  CallerInput caller_;
  LineReader line_{io, caller_};
  Screens screens_;
  Watchdog watchdog_;
  Pacer pacer_{io, keys_, screens_};
  CallerTerminal terminal_{io, keys_, caller_, line_, screens_, caller_settings};
  KeyInput input_{s,        io,        keys_,
                  caller_,  line_,     terminal_,
                  screens_, watchdog_, [this] { EndProgram(0, Ending::kAtOnce); }};
};

}  // namespace corvreel
