// The door's channels: everything the game shows goes through here to the caller's line and the
// sysop's console, and every key comes from here, from the sysop's keyboard or the caller.
//
// Output is gathered and written in one system call per screen update: it leaves before every
// pause and every wait for a key, and whenever what is gathered reaches kMostGatheredBytes, so
// that a caller whose keys are answered faster than the door waits (a flood of refused keys,
// each echoed and taken back) costs a bounded buffer and a write now and then. Waits block on both key sources until a key arrives or the
// watchdog is due; pauses sleep on the clock. Nothing here spins.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/platform.h"
#include "terminal/caller_charset.h"
#include "terminal/caller_input.h"
#include "terminal/caller_settings.h"
#include "terminal/game_state.h"
#include "terminal/keys.h"
#include "terminal/terminal_probe.h"

namespace corvreel {

// Thrown to leave the program: unwinds to main, which returns `status` to the BBS.
struct ProgramEnd {
  int status = 0;
};

// How long the game's counted pauses last. The game paces a few effects by counting; here each
// count is a fixed time.
namespace pacing {
inline constexpr double kSecondsPerCount = 1.5e-6;  // one counted iteration of a frame pause
inline constexpr double kBellGap = 0.15;            // between the three bells of a win cycle
inline constexpr double kAnsiNotice = 3.0;          // the caller reads why ANSI is needed
}  // namespace pacing

// Seconds without a key that end a visit.
inline constexpr double kIdleLimit = 300;

// How much of the caller's input one read takes, and how many reads a prompt's dropping of
// type-ahead takes at most. What the door holds of it is bounded by CallerInput.
inline constexpr std::size_t kCallerReadBytes = 4096;
inline constexpr int kTypeAheadReads = 16;

// The most output the door gathers for either screen before it writes it. A screen update is
// smaller, so it still leaves in one write.
inline constexpr std::size_t kMostGatheredBytes = 16 * 1024;

// The most the door keeps of the caller's screen in view (what it sent since the screen was last
// cleared), to draw it again whole; past it, the screen is drawn again at its next clearing.
inline constexpr std::size_t kMostScreenBytes = 64 * 1024;

// The least window, in columns and rows, the screens are drawn for.
inline constexpr int kLeastColumns = 80;
inline constexpr int kLeastRows = 24;

// What the caller is told, once, when the window is smaller than that.
inline constexpr std::string_view kSmallWindowNotice =
    "\r\nYour window is smaller than 80x24: please make it larger to see the whole casino.\r\n";

// A place in the caller's screen in view, to return it to (see Door::ReturnScreenTo).
struct ScreenMark {
  long clearing = -1;  // which clearing of the screen it belongs to
  std::size_t bytes = 0;
};

class Door {
 public:
  Door(SessionState& state, Platform platform, std::filesystem::path game_dir = ".");
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  SessionState& s;
  Platform io;
  const std::filesystem::path dir;  // the game directory

  // What the game does at the end of a visit (set by the main flow): runs EndSession and does
  // not return. Unset, the watchdog ends the program at once.
  std::function<void()> end_of_visit;
  // What the game does after every save of the player file, the lock let go (set by the main
  // flow when the board plays in a league). Unset, nothing.
  std::function<void()> after_player_save;
  // What a hang-up keeps (set by the main flow once the caller is at the machines): saves the
  // visit's record as it stands, the spin in progress finished. It must not touch the caller's
  // line, which is gone. Unset, a hang-up saves nothing.
  std::function<void()> keep_on_hang_up;
  // Decides what happens to a failure of the caller's line: true to write again.
  std::function<bool(const Failure&)> retry_link;
  // The caller's character set and music dialect: as the sysop set them (main), then with
  // `auto` decided by SetUpCallerTerminal.
  CallerSettings caller_settings;

  // Output.
  void SendText(std::string_view text);  // to the caller (unless local) and the console
  void GotoXY(float column, float row);
  void StatusLine();
  void PlaySound(std::string_view mode, std::string_view tune);
  void ToCaller(std::string_view bytes);   // the caller's line only (nothing in local mode)
  void ToConsole(std::string_view bytes);  // the sysop's console only
  void LocalLine(std::string_view text);   // a plain line for the sysop, with CR LF
  void ClearBoth();                        // both screens cleared, as screen files do it
  void Flush();                            // sends what is gathered, and takes the hot keys
  void FlushOutput();                      // sends what is gathered, leaving the keyboard alone
  bool Remote() const { return io.link != nullptr && s.CommPort != "LOCAL"; }
  // The room the door keeps for gathering its output, for both screens: the most it ever
  // gathered (each write's own copy, in the caller's encoding, is at most three times the
  // caller's part).
  std::size_t GatheredBytes() const { return to_caller_.capacity() + to_console_.capacity(); }
  // The caller's line from now on (none in a local visit).
  void AttachLink(Link* link);
  // Before the first screen: asks the caller's terminal what it is where a setting is `auto`
  // (waiting for its answers as long as TerminalProbe::Deadline says), then shows the caller's
  // screens and reads the caller's keys in the character set decided. Answers that come later
  // still count: the settings change to what they say and the screen in view is drawn again.
  void SetUpCallerTerminal();

  // The caller's screen in view drawn again whole, from what was sent since it was cleared.
  void RedrawScreen();
  // Where the screen in view stands now; ReturnScreenTo forgets what was drawn after it (a
  // screen that draws its parts again over what an animation left), true when it could.
  ScreenMark MarkScreen() const { return {clearings_, screen_.size()}; }
  bool ReturnScreenTo(ScreenMark mark);

  // Time.
  void Pause(double seconds, bool local_key_ends = false);     // in whole clock ticks
  void PauseFor(double seconds, bool local_key_ends = false);  // exactly that long
  void CountedPause(double counts);  // a counted pause of the given iterations
  void StartVisitClock();
  double VisitClock();  // seconds since midnight at the visit start, going on past midnight

  // Input. A key wait drops what the caller and the sysop typed before it began; an entry field
  // drops it once, when it begins, and then keeps every key in the order it came.
  void GetKey(std::string_view echo);
  std::string InputField(int length, float column, float row);
  void CheckTimeouts();
  LocalKeys& keys() { return keys_; }

  // Leaves the program: sends what is gathered, closes the line (the caller stays connected)
  // and unwinds to main.
  [[noreturn]] void EndProgram(int status = 0);

 private:
  // When the watchdog next has something to do in a key wait (on the monotonic clock): the idle
  // bells, the idle limit, the end of the visit time, or a change of the minutes shown. A
  // waiting door sleeps in between instead of waking to redraw the same minute.
  double NextWatchdog();
  void WaitForKey(std::string_view echo, bool drop_type_ahead);
  // Reads what the caller sent, one bounded read; false when nothing came.
  bool ReceiveFromCaller();
  void DropCallerTypeAhead();
  void WriteLink(std::string_view bytes);
  // Writes what is gathered once it has reached its bound.
  void Gathered();
  // Keeps the caller's bytes as part of the screen in view.
  void KeepOnScreen(std::string_view bytes);
  // What came with the caller's keys besides them: late answers to the terminal question and
  // the window's size.
  void TakeCallerNews();
  TerminalFacts AskCallerTerminal();
  void UseCallerCharset(CharsetChoice charset);
  void SleepUntil(double deadline, bool local_key_ends);

  LocalKeys keys_;
  CallerInput caller_;
  bool caller_utf8_ = false;     // the caller's screen takes UTF-8
  CallerTextEncoder utf8_text_;  // and this makes it
  std::string translated_;       // the caller's bytes in UTF-8; kept for its capacity
  std::string to_caller_;
  std::string sending_;  // the caller's bytes while they are written; kept for its capacity
  std::string to_console_;
  bool link_may_have_bytes_ = true;  // no read has found the line empty since the last wake
  std::string screen_;               // what the caller's screen in view was drawn with
  bool screen_whole_ = true;         // screen_ holds all of it (within kMostScreenBytes)
  long clearings_ = 0;               // how often the caller's screen was cleared
  std::optional<TerminalProbe> late_probe_;  // the question's answers still to come
  CallerSettings chosen_settings_;           // the settings before `auto` was decided
  bool window_small_ = false;                // the caller's window is smaller than the screens
  bool told_small_ = false;                  // and the caller was told
  double visit_start_monotonic_ = 0;
  double visit_start_of_day_ = 0;
};

}  // namespace corvreel
