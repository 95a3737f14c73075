/*
 * Implements the fakes: a clock whose time passes only through Advance, SleepUntil and the waiter,
 * a congruential generator seeded from that clock, and a line that records writes and can hang up
 * in each way a real line does. Each FakeWaiter wait either moves the clock to the next scripted
 * key's arrival and hands it over, or moves the clock to the deadline, so time, keys and hang-ups
 * always come in one order and a run replays.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/caller_gone.h"
#include "platform/failure.h"

namespace corvreel::fake {

double FakeClock::TimeOfDay() {
  // Wraps at midnight: starting at 36000 (10:00:00), 50400 seconds of monotonic time give 0
  // (00:00:00).
  return std::fmod(start_of_day_ + now_, 86400.0);
}

std::string FakeClock::TimeText() {
  const long seconds = static_cast<long>(TimeOfDay());
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

void FakeClock::SleepUntil(double monotonic) {
  if (monotonic > now_) {
    now_ = monotonic;
    ++sleeps;
  }
}

namespace {

// Days from 1970-01-01 to a civil date, and back (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // 1970-01-01 traces to 0: January counts with the year before, so year 1969, era 4, 369 years
  // into it, day 306 of its year, 135080 days into the era, and 4 × 146097 + 135080 − 719468 = 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto of_era = static_cast<unsigned>(year - era * 400);
  const unsigned of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  return era * 146097 + static_cast<std::int64_t>(of_cycle) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto of_cycle = static_cast<unsigned>(days - era * 146097);
  const unsigned of_era = (of_cycle - of_cycle / 1460 + of_cycle / 36524 - of_cycle / 146096) / 365;
  const unsigned of_year = of_cycle - (365 * of_era + of_era / 4 - of_era / 100);
  const unsigned shifted = (5 * of_year + 2) / 153;
  day = of_year - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = static_cast<std::int64_t>(of_era) + era * 400 + (month <= 2);
}

}  // namespace

std::int64_t FakeClock::WallSeconds() {
  // The date text "MM-DD-YYYY".
  const auto number = [&](std::size_t at, std::size_t length) {
    return std::stoll(date_.substr(at, length));
  };
  const std::int64_t days = DaysFromCivil(number(6, 4), static_cast<unsigned>(number(0, 2)),
                                          static_cast<unsigned>(number(3, 2)));
  // The time of day is not wrapped here, so after midnight the count carries into the next day
  // while DateText still gives the same date.
  return days * 86400 + static_cast<std::int64_t>(start_of_day_ + now_);
}

std::string FakeClock::WallText(std::int64_t wall_seconds) {
  const std::int64_t days =
      wall_seconds >= 0 ? wall_seconds / 86400 : -((-wall_seconds + 86399) / 86400);
  const std::int64_t seconds = wall_seconds - days * 86400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%02u-%02u-%04lld %02lld:%02lld:%02lld", month, day,
                static_cast<long long>(year), static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

void FakeClock::SetTimeOfDay(double seconds) {
  start_of_day_ = seconds - now_;
}

void SeededRandom::NewRound() {
  const double seconds = static_cast<double>(clock_.TicksSinceMidnight()) * 65536.0 / 1193180.0;
  state = std::bit_cast<std::uint32_t>(static_cast<float>(seconds));
}

double SeededRandom::NextFraction() {
  state = state * 134775813u + 1u;
  // The multiply wraps mod 2^32 in unsigned arithmetic; dropping the low bit leaves 31 bits, so
  // the fraction lies in [0, 1): S = 0 steps to 1 and gives 0.
  return static_cast<double>(state >> 1) / 2147483648.0;
}

std::string FakeKeyboard::ReadLine() {
  if (lines.empty()) return {};
  std::string line = lines.front();
  lines.pop_front();
  return line;
}

void FakeLink::ThrowIfCarrierLost() const {
  // Only a line set to kCarrierDrops throws here; the other modes throw from Write itself.
  if (hangs_up_as == HangUp::kCarrierDrops && hung_up)
    ThrowCallerGone(name, GoneCause::kCarrierLost);
}

void FakeLink::Write(std::string_view bytes) {
  if (fail_writes) throw Failure(code::kDeviceIo, "FAKE:", "the caller's line is dead");
  ThrowIfCarrierLost();
  // The count falls only on writes that contain the text: with hang_up_on 2, the second such write
  // hangs up.
  if (!hang_up_at.empty() && bytes.find(hang_up_at) != std::string_view::npos &&
      --hang_up_on <= 0) {
    hung_up = true;
  }
  // With hang_up_after 3, writes 0 to 2 go through and the fourth (writes == 3) is cut; a write
  // that throws adds nothing to sent or writes.
  const bool cut = hung_up || (hang_up_after >= 0 && writes >= hang_up_after);
  if (cut && hangs_up_as == HangUp::kCarrierDrops) {
    hung_up = true;
    carrier = false;  // this write goes through; the carrier drops behind it
  } else if (cut) {
    carrier = false;
    switch (hangs_up_as) {
      case HangUp::kGone: {
        Failure gone(code::kDeviceTimeout, "FAKE hung up", "the caller hung up");
        gone.caller_gone = true;
        throw gone;
      }
      case HangUp::kModemTimeOut:
        throw Failure(code::kDeviceTimeout, "FAKE", "FAKE: the modem did not answer");
      case HangUp::kModemDeviceError:
        throw Failure(code::kDeviceIo, "FAKE", "FAKE: Input/output error");
      case HangUp::kCarrierDrops:
        break;
    }
  }
  sent.append(bytes);
  ++writes;
  largest_write = std::max(largest_write, bytes.size());
}

std::string FakeLink::Read(std::size_t n) {
  std::string bytes = waiting.substr(0, n);
  waiting.erase(0, bytes.size());
  return bytes;
}

void FakeWaiter::WaitForInput(double deadline, Watch watch) {
  ++waits;
  link_.ThrowIfCarrierLost();
  const bool link_counts = watch == Watch::kKeyboardAndLink;
  if (!keyboard_.waiting.empty() || (link_counts && !link_.waiting.empty())) return;
  const double now = clock_.Monotonic();
  // While the link is not watched, only an entry marked during_pause may arrive, and the front
  // entry holds back those behind it.
  if (!script_.empty() && (link_counts || script_.front().during_pause)) {
    Entry& next = script_.front();
    if (now + next.delay <= deadline) {
      clock_.SleepUntil(now + next.delay);
      (next.local ? keyboard_.waiting : link_.waiting) += next.keys;
      script_.pop_front();
      return;
    }
    // The time this wait ran counts against the key's delay: a key due in 5 seconds, in a wait
    // ending 2 seconds away, is due 3 seconds into the next wait.
    next.delay -= deadline - now;
  }
  clock_.SleepUntil(deadline);
}

void FakeWaiter::Local(std::string keys, double delay, bool during_pause) {
  script_.push_back({true, std::move(keys), delay, during_pause});
}

void FakeWaiter::Remote(std::string keys, double delay) {
  script_.push_back({false, std::move(keys), delay, false});
}

void FakeWaiter::RemoteKeys(std::string_view text) {
  for (char c : text) Remote(std::string(1, c));
}

}  // namespace corvreel::fake
