// Telling a slow TCP caller from a gone one: lines of facts as the system gives them, second by
// second, for callers whose side answers however slowly (a slow link's lost tail included), and
// for callers whose side went silent.
#include "platform/peer_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace corvreel {
namespace {

// The facts of one line at second t.
using Line = std::function<PeerFacts(double t)>;

// Data waiting, nothing asked again yet, the last acknowledgement `since` seconds ago.
PeerFacts Waiting(double since) {
  return {.since_last_ack = since, .pending = true, .asking_again = false};
}
// The system asking again (data resent, or a probe out), unanswered for `since` seconds.
PeerFacts Asking(double since) {
  return {.since_last_ack = since, .pending = true, .asking_again = true};
}

// The caller's window shut with data waiting: the system probes it at 0.2 s, then doubling up to
// 120 s; each probe waits for its answer for `answer_after` seconds (for ever when negative).
PeerFacts ShutWindow(double t, double answer_after) {
  double probe_at = 0.2;
  double interval = 0.2;
  double last_ack = 0;
  for (;;) {
    if (t < probe_at) return Waiting(t - last_ack);
    if (answer_after < 0) return Asking(t);  // this probe and every later one go unanswered
    if (t < probe_at + answer_after) return Asking(t - last_ack);
    last_ack = probe_at + answer_after;
    interval = std::min(interval * 2, 120.0);
    probe_at += interval;
  }
}

// A slow link's lost tail: data unacknowledged from second 0 until the system's time-out passes
// at `timeout`; the data resent then is answered `answer_after` seconds later (never when
// negative); after that, nothing waits.
PeerFacts LostTail(double t, double timeout, double answer_after) {
  if (t < timeout) return Waiting(t);
  if (answer_after < 0 || t < timeout + answer_after) return Asking(t);
  return {.since_last_ack = t - timeout - answer_after};
}

struct Case {
  const char* name;
  Line line;
  double gone_by;  // the latest second it may count as silent; negative: never
  double not_before = 0;
};

// Looked at once a second, as a waiting door asks; silent at most a second after the bound.
constexpr double kBound = PeerWatch::kSilenceSeconds;

const Case kCases[] = {
    {"a shut window whose probes are answered", [](double t) { return ShutWindow(t, 0.001); }, -1},
    {"a shut window whose probes are answered slowly (a 2400-bps caller far away)",
     [](double t) { return ShutWindow(t, 2.5); }, -1},
    {"a slow reader: data in flight, acknowledged every 3 s",
     [](double t) { return Waiting(t - 3 * static_cast<int>(t / 3)); }, -1},
    // 14 s without a word, then a full packet's round trip at 2400 bit/s: 19.5 s in all.
    {"a 2400-bps line's lost tail, resent after 14 s and answered 5.5 s later",
     [](double t) { return LostTail(t, 14, 5.5); }, -1},
    {"a quiet line: nothing waits for an answer",
     [](double t) { return PeerFacts{.since_last_ack = t}; }, -1},
    {"data in flight, no acknowledgement after second 5, resent from second 5.2",
     [](double t) { return t < 5.2 ? Waiting(t < 5 ? 0.01 : t - 5) : Asking(t - 5); },
     5.2 + kBound + 1, 5.2 + kBound},
    {"a 2400-bps line's tail resent after 14 s and never answered",
     [](double t) { return LostTail(t, 14, -1); }, 14 + kBound + 1, 14 + kBound},
    {"a shut window whose probes stop being answered", [](double t) { return ShutWindow(t, -1); },
     0.2 + kBound + 1, 0.2 + kBound},
    {"answered probes, then silence after the third",
     [](double t) {
       // Probes at 0.2, 0.6, 1.4 answered at once; the one at 3.0 never.
       return t < 3.0 ? ShutWindow(t, 0.001) : Asking(t - 1.401);
     },
     3.0 + kBound + 1, 3.0 + kBound},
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
  EXPECT_FALSE(watch.Silent(10, Waiting(0.5)));
  EXPECT_LT(watch.SilentAt(), 0);  // nothing asked again
  EXPECT_FALSE(watch.Silent(11, Asking(1.5)));
  EXPECT_DOUBLE_EQ(watch.SilentAt(), 11 + kBound);
  EXPECT_FALSE(watch.Silent(10.9 + kBound, Asking(1.4 + kBound)));
  EXPECT_TRUE(watch.Silent(11 + kBound, Asking(1.5 + kBound)));
}

}  // namespace
}  // namespace corvreel
