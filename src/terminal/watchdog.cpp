#include "terminal/watchdog.h"

#include <algorithm>

#include "terminal/text.h"

namespace corvreel {
namespace {

// Seconds between two runs while the idle bells ring.
constexpr double kBellPeriod = 1.0;
// How far past a change of the minutes shown, or past the time limit, the watchdog wakes.
constexpr double kJustPast = 0.05;
constexpr double kFirstWarning = 240;
constexpr double kSecondWarning = 270;
// The least time a write is given before the caller counts as gone.
constexpr double kShortestWriteLimit = 7;

}  // namespace

Watchdog::Watchdog(SessionState& s, Clock& clock, Screens& screens)
    : s_(s), clock_(clock), screens_(screens) {
  StartVisitClock();
}

void Watchdog::StartVisitClock() {
  start_monotonic_ = clock_.Monotonic();
  start_of_day_ = clock_.TimeOfDay();
  s_.SessionStart = static_cast<std::int32_t>(RoundHalfEven(start_of_day_));
  s_.LastKeyTime = static_cast<float>(s_.SessionStart);
}

double Watchdog::VisitClock() {
  return start_of_day_ + (clock_.Monotonic() - start_monotonic_);
}

void Watchdog::Check() {
  const double clock = VisitClock();
  s_.SecondsUsed = static_cast<float>(clock - s_.SessionStart);
  s_.IdleSeconds = static_cast<float>(clock - s_.LastKeyTime);
  if (s_.IdleSeconds >= kFirstWarning) screens_.SendText("\x07");
  if (s_.IdleSeconds >= kSecondWarning) screens_.SendText("\x07");
  auto end_visit = [&](const char* reason) {
    s_.ExitReason = reason;
    throw VisitTimedOut{};
  };
  if (s_.IdleSeconds >= kIdleLimit) end_visit("K");
  if (s_.SecondsUsed > 60 * s_.MinutesAllowed) end_visit("Q");
  s_.MinutesLeft = static_cast<float>(RoundHalfEven(s_.MinutesAllowed - s_.SecondsUsed / 60.0f));
  screens_.SendText("\x1b[s\x1b[0;31;47m\x1b[25;48H");
  screens_.ToConsole("TIME:" + PrintNumber(s_.MinutesLeft));
  screens_.SendText("\x1b[u\x1b[1;40m");
}

double Watchdog::NextDue() {
  const double clock = VisitClock();
  const double idle = clock - s_.LastKeyTime;
  // The idle bells from 240 s on, once a second, up to the idle limit.
  double due =
      s_.LastKeyTime + (idle < kFirstWarning ? kFirstWarning : WholeBelow(idle) + kBellPeriod);
  // Just past the visit's time limit.
  const double limit = s_.SessionStart + 60.0 * static_cast<double>(s_.MinutesAllowed);
  // Past it (the closing board's questions), once a second, as with the bells.
  due = std::min(due, limit >= clock ? limit + kJustPast : clock + kBellPeriod);
  // Just past the moment the minutes left, rounded, change: the largest half minute below.
  const double left = s_.MinutesAllowed - (clock - s_.SessionStart) / 60.0;
  const double half = WholeAbove(left - 0.5) - 0.5;
  due = std::min(due, s_.SessionStart + (s_.MinutesAllowed - half) * 60.0 + kJustPast);
  due = std::max(due, clock + kJustPast);
  return start_monotonic_ + (due - start_of_day_);
}

double Watchdog::WriteLimit() {
  const double visit_end = std::min(s_.SessionStart + 60.0 * static_cast<double>(s_.MinutesAllowed),
                                    static_cast<double>(s_.LastKeyTime) + kIdleLimit);
  return std::max(visit_end - VisitClock(), kShortestWriteLimit);
}

}  // namespace corvreel
