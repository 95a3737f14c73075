#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "platform/failure.h"

namespace corvreel::fake {

double FakeClock::TimeOfDay() { return std::fmod(start_of_day_ + now_, 86400.0); }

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

void FakeClock::SetTimeOfDay(double seconds) { start_of_day_ = seconds - now_; }

void SeededRandom::NewRound() {
  const double seconds = static_cast<double>(clock_.TicksSinceMidnight()) * 65536.0 / 1193180.0;
  state = std::bit_cast<std::uint32_t>(static_cast<float>(seconds));
}

double SeededRandom::NextFraction() {
  state = state * 134775813u + 1u;
  return static_cast<double>(state >> 1) / 2147483648.0;
}

std::string FakeKeyboard::ReadLine() {
  if (lines.empty()) return {};
  std::string line = lines.front();
  lines.pop_front();
  return line;
}

void FakeLink::Write(std::string_view bytes) {
  if (fail_writes) throw Failure(code::kDeviceIo, "FAKE:", "the caller's line is dead");
  if (!hang_up_at.empty() && bytes.find(hang_up_at) != std::string_view::npos) hung_up = true;
  if (hung_up || (hang_up_after >= 0 && writes >= hang_up_after)) {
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
  const bool link_counts = watch == Watch::kKeyboardAndLink;
  if (!keyboard_.waiting.empty() || (link_counts && !link_.waiting.empty())) return;
  const double now = clock_.Monotonic();
  if (!script_.empty() && (link_counts || script_.front().during_pause)) {
    Entry& next = script_.front();
    if (now + next.delay <= deadline) {
      clock_.SleepUntil(now + next.delay);
      (next.local ? keyboard_.waiting : link_.waiting) += next.keys;
      script_.pop_front();
      return;
    }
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
