/*
 * Reads the realtime clock for the local time of day and for month-day-year text, and the
 * monotonic clock for timing waits. LocalNow does the local-time breakdown shared by TimeOfDay,
 * DateText and TimeText. SleepUntil sleeps to an absolute monotonic instant.
 */
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/linux/linux_platform.h"
#include "platform/whole_numbers.h"

namespace corvreel::linux_platform {
namespace {

// Breaks the realtime clock into local time with localtime_r; `fraction` gets the nanoseconds as a
// part of a second, so 250000000 ns gives 0.25.
std::tm LocalNow(double* fraction = nullptr) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  if (fraction != nullptr) *fraction = static_cast<double>(now.tv_nsec) / 1e9;
  return local;
}

}  // namespace

double MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double LinuxClock::Monotonic() {
  return MonotonicNow();
}

double LinuxClock::TimeOfDay() {
  double fraction = 0;
  const std::tm local = LocalNow(&fraction);
  // Seconds since local midnight, so 13:05:07 and 0.5 s gives 47107.5.
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

std::string LinuxClock::DateText() {
  const std::tm local = LocalNow();
  char text[32];
  // tm counts months from 0 and years from 1900, hence the +1 and +1900.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

std::string LinuxClock::TimeText() {
  const std::tm local = LocalNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::int64_t LinuxClock::WallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::string LinuxClock::WallText(std::int64_t wall_seconds) {
  const auto when = static_cast<time_t>(wall_seconds);
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void LinuxClock::SleepUntil(double monotonic) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(WholeBelow(monotonic));
  // Splits the instant into whole seconds and the nanoseconds beyond them, so 12.75 gives 12 s and
  // 750000000 ns.
  until.tv_nsec = static_cast<long>((monotonic - WholeBelow(monotonic)) * 1e9);
  // An absolute deadline lets the sleep restart after a signal without running longer, and a
  // hang-up ends it early.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    if (HangupReceived()) return;
  }
}

}  // namespace corvreel::linux_platform
