// The door's input half: key waits with the watchdog, and the entry field.
#include <algorithm>

#include "terminal/door.h"
#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr char kBackspace = '\x08';
constexpr char kEnter = '\r';

// Seconds between two watchdog runs while the idle bells ring.
constexpr double kBellPeriod = 1.0;
// How far past a change of the minutes shown, or past the time limit, the watchdog wakes.
constexpr double kJustPast = 0.05;
constexpr double kFirstWarning = 240;
constexpr double kSecondWarning = 270;

}  // namespace

void Door::GetKey(std::string_view echo) {
  WaitForKey(echo, true);
}

bool Door::ReceiveFromCaller() {
  // Nothing has come since the last read found the line empty, unless a wait woke since: the
  // wait's poll tells of new bytes, so a key costs one poll and one read.
  if (!link_may_have_bytes_) return false;
  std::string bytes;
  try {
    bytes = io.link->Read(kCallerReadBytes);
  } catch (Failure& failure) {
    JudgeLineFailure(failure);
    throw;
  }
  link_may_have_bytes_ = bytes.size() == kCallerReadBytes;
  if (bytes.empty()) return false;
  caller_.Receive(bytes, io.clock.Monotonic());
  return true;
}

void Door::DropCallerTypeAhead() {
  // All that waits on the line, up to a bound: a caller who sends without end still gets the
  // prompt, and what comes after the bound is typed at the prompt, as it would be a moment later.
  link_may_have_bytes_ = true;
  for (int read = 0; read < kTypeAheadReads && ReceiveFromCaller(); ++read) {
  }
  caller_.DropTypeAhead();
}

void Door::WaitForKey(std::string_view echo, bool drop_type_ahead) {
  s.LastKeyTime = static_cast<float>(VisitClock());
  if (drop_type_ahead) {
    // Keys typed before the prompt do not answer it: up to four at the keyboard and all the
    // caller sent.
    keys_.Poll();
    for (int dropped = 0; dropped < 4 && !keys_.Empty(); ++dropped) keys_.Take();
    if (Remote()) {
      DropCallerTypeAhead();
      TakeCallerNews();
    }
  }

  double next_watchdog = NextWatchdog();
  std::string key;
  for (;;) {
    keys_.Poll();
    const std::string local = keys_.Take();
    if (local == "|") {
      SendText("\x1b[0m");
      EndProgram();
    }
    std::string remote;
    if (Remote()) {
      // Keys already read come first; the line is read only for more. A caller who sends
      // faster than the game takes keys waits on the line, not in the door's memory.
      remote = caller_.TakeKey(io.clock.Monotonic());
      if (remote.empty() && ReceiveFromCaller()) {
        TakeCallerNews();
        remote = caller_.TakeKey(io.clock.Monotonic());
      }
    }
    key = Upper(local + remote);
    if (!key.empty()) break;
    if (io.clock.Monotonic() >= next_watchdog) {
      CheckTimeouts();
      next_watchdog = NextWatchdog();
      continue;
    }
    Flush();
    // Sending the screen takes the sysop's keys in (for the hot keys): one typed the moment the
    // prompt showed is already read, and the keyboard would not wake the wait for it.
    if (!keys_.Empty()) continue;
    // A held ESC becomes the ESC key when nothing follows it in time.
    const double escape = Remote() ? caller_.Deadline() : -1;
    io.waiter.WaitForInput(escape >= 0 ? std::min(escape, next_watchdog) : next_watchdog,
                           Watch::kKeyboardAndLink);
    link_may_have_bytes_ = true;
  }
  s.ExitReason = key;
  // A cursor or function key shows nothing: echoed, its sequence would act on the screen.
  if (echo == "Y" && !IsSilentKey(key)) SendText(key);
}

std::string Door::InputField(int length, float column, float row) {
  std::string result;
  int accepted = 0;
  bool typing = false;       // the entry has begun: type-ahead was dropped once, at its start
  bool field_clear = false;  // the field shows blanks and the cursor stands at its start
  GotoXY(column, row);
  auto clear_field = [&](std::string_view shown) {
    GotoXY(column, row);
    SendText(std::string(static_cast<std::size_t>(length), ' '));
    GotoXY(column, row);
    SendText(shown);
  };
  while (accepted < length) {
    WaitForKey("Y", !typing);
    typing = true;
    std::string key = s.ExitReason;
    const bool silent = IsSilentKey(key);
    // The empty field is cleared and shows the key at its start. Once it is clear, the key's
    // echo already stands there: a caller who sends refused keys without end costs a few bytes
    // each, not a field.
    if (result.empty() && !field_clear) clear_field(silent ? "" : key);
    if (key == std::string(1, kBackspace)) {
      key.clear();
      result.clear();
      accepted = 0;
      clear_field("");
    }
    field_clear = false;
    if (key == std::string(1, kEnter)) return result;
    if (key == " " || (key > "/" && key < "[")) {
      result += key;
      ++accepted;
    } else {
      // Takes back the refused key's echo and leaves the cursor where the key was; a silent key
      // showed nothing. After Backspace (the key emptied) the cursor already stands at the
      // field's start, and the blank goes just before it.
      if (!silent) SendText(key.empty() ? "\x08 " : "\x08 \x08");
      field_clear = result.empty();
    }
  }
  return result;
}

double Door::NextWatchdog() {
  const double clock = VisitClock();
  const double idle = clock - s.LastKeyTime;
  // The idle bells from 240 s on, once a second, up to the idle limit.
  double due =
      s.LastKeyTime + (idle < kFirstWarning ? kFirstWarning : WholeBelow(idle) + kBellPeriod);
  // Just past the visit's time limit.
  const double limit = s.SessionStart + 60.0 * static_cast<double>(s.MinutesAllowed);
  // Past it (the closing board's questions), once a second, as with the bells.
  due = std::min(due, limit >= clock ? limit + kJustPast : clock + kBellPeriod);
  // Just past the moment the minutes left, rounded, change: the largest half minute below.
  const double left = s.MinutesAllowed - (clock - s.SessionStart) / 60.0;
  const double half = WholeAbove(left - 0.5) - 0.5;
  due = std::min(due, s.SessionStart + (s.MinutesAllowed - half) * 60.0 + kJustPast);
  due = std::max(due, clock + kJustPast);
  return visit_start_monotonic_ + (due - visit_start_of_day_);
}

void Door::CheckTimeouts() {
  const double clock = VisitClock();
  s.SecondsUsed = static_cast<float>(clock - s.SessionStart);
  s.IdleSeconds = static_cast<float>(clock - s.LastKeyTime);
  if (s.IdleSeconds >= kFirstWarning) SendText("\x07");
  if (s.IdleSeconds >= kSecondWarning) SendText("\x07");
  auto end_visit = [&](const char* reason) {
    s.ExitReason = reason;
    throw VisitTimedOut{};
  };
  if (s.IdleSeconds >= kIdleLimit) end_visit("K");
  if (s.SecondsUsed > 60 * s.MinutesAllowed) end_visit("Q");
  s.MinutesLeft = static_cast<float>(RoundHalfEven(s.MinutesAllowed - s.SecondsUsed / 60.0f));
  SendText("\x1b[s\x1b[0;31;47m\x1b[25;48H");
  ToConsole("TIME:" + PrintNumber(s.MinutesLeft));
  SendText("\x1b[u\x1b[1;40m");
}

}  // namespace corvreel
