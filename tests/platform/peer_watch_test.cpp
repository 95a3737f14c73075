// Telling a slow TCP caller from a gone one: lines of facts as the system gives them, second by
// second, for callers whose side answers however slowly, and for callers whose side went silent.
#include "platform/peer_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace corvreel {
namespace {

// The facts of one line at second t.
using Line = std::function<PeerFacts(double t)>;

// The system probes a shut window at 0.2 s, then doubling up to 120 s; each probe waits for its
// answer for `answer_after` seconds (for ever when negative).
PeerFacts ShutWindow(double t, double answer_after) {
  double probe_at = 0.2;
  double interval = 0.2;
  double last_ack = 0;
  for (;;) {
    if (t < probe_at) return {t - last_ack, false};
    if (answer_after < 0) return {t, true};  // this probe and every later one go unanswered
    if (t < probe_at + answer_after) return {t - last_ack, true};
    last_ack = probe_at + answer_after;
    interval = std::min(interval * 2, 120.0);
    probe_at += interval;
  }
}

struct Case {
  const char* name;
  Line line;
  double gone_by;  // the latest second it may count as silent; negative: never
  double not_before = 0;
};

const Case kCases[] = {
    {"a shut window whose probes are answered", [](double t) { return ShutWindow(t, 0.001); },
     -1},
    {"a shut window whose probes are answered slowly (a 2400-bps caller far away)",
     [](double t) { return ShutWindow(t, 2.5); }, -1},
    {"a slow reader: data in flight, acknowledged every 3 s",
     [](double t) { return PeerFacts{t - 3 * static_cast<int>(t / 3), true}; }, -1},
    {"a quiet line: nothing waits for an answer", [](double t) { return PeerFacts{t, false}; },
     -1},
    {"data in flight, no acknowledgement after second 5",
     [](double t) { return t < 5 ? PeerFacts{0.01, true} : PeerFacts{t - 5, true}; }, 5 + 7 + 1,
     5 + 7},
    {"a shut window whose probes stop being answered", [](double t) { return ShutWindow(t, -1); },
     0.2 + 7 + 1, 7},
    {"answered probes, then silence after the third",
     [](double t) {
       // Probes at 0.2, 0.6, 1.4 answered at once; the one at 3.0 never.
       return t < 3.0 ? ShutWindow(t, 0.001) : PeerFacts{t - 1.401, true};
     },
     3.0 + 7 + 1, 3.0 + 7},
};

TEST(PeerWatch, ACallerWhoseSideAnswersIsKeptAndASilentOneGoesWithinTheBound) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PeerWatch watch;
    double silent_at = -1;
    for (double t = 0; t <= 600 && silent_at < 0; t += 1) {
      if (watch.Silent(t, c.line(t))) silent_at = t;
    }
    if (c.gone_by < 0) {
      EXPECT_EQ(silent_at, -1);
    } else {
      EXPECT_GE(silent_at, c.not_before);
      EXPECT_LE(silent_at, c.gone_by);
    }
  }
}

TEST(PeerWatch, TheMomentOfSilenceIsKnownAheadSoAWaitCanEndThen) {
  PeerWatch watch;
  EXPECT_LT(watch.SilentAt(), 0);  // nothing waits
  EXPECT_FALSE(watch.Silent(10, {0.5, true}));
  EXPECT_DOUBLE_EQ(watch.SilentAt(), 10 + PeerWatch::kSilenceSeconds);
  EXPECT_FALSE(watch.Silent(16.9, {7.4, true}));
  EXPECT_TRUE(watch.Silent(17, {7.5, true}));
}

}  // namespace
}  // namespace corvreel
