/*
 * Drains the platform keyboard into kept_, splitting out byte 0 and scan code pairs; F2 and F3
 * pairs run their actions instead of being kept, and Take hands back one byte or one pair per
 * call.
 */
#include "terminal/keys.h"

namespace corvreel {
namespace {
constexpr char kF2Scan = 60;
constexpr char kF3Scan = 61;
}  // namespace

void LocalKeys::Poll() {
  const std::string keys = keyboard_.ReadKeys();
  for (std::size_t at = 0; at < keys.size(); ++at) {
    // A byte 0 with nothing after it is kept alone.
    if (keys[at] != '\0' || at + 1 == keys.size()) {
      kept_ += keys[at];
      continue;
    }
    const char scan = keys[++at];
    if (scan == kF2Scan && on_f2) {
      kept_ += keys.substr(at + 1);  // keys after F2 stay for whoever reads on
      on_f2();
      return;
    }
    if (scan == kF3Scan && on_f3) {
      on_f3();
      continue;
    }
    kept_ += '\0';
    kept_ += scan;
  }
}

std::string LocalKeys::Take() {
  if (kept_.empty()) return {};
  const std::size_t length = kept_[0] == '\0' && kept_.size() > 1 ? 2 : 1;
  std::string key = kept_.substr(0, length);
  kept_.erase(0, length);
  return key;
}

}  // namespace corvreel
