// Telling a slow TCP caller from a gone one: lines of facts as the system gives them, second by
// second, for callers whose side answers however slowly (a slow link's lost tail included), and
// for callers whose side went silent; and the facts as the system's TCP_INFO gives them.
#include "platform/peer_watch.h"

#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/linux/tcp_line.h"

namespace corvreel {
namespace {

// The facts of one line at second t.
using Line = std::function<PeerFacts(double t)>;

// Data waiting (in flight, or held back by a shut window), nothing asked again yet, the last
// acknowledgement `since` seconds ago.
PeerFacts Waiting(double since, bool in_flight = true) {
  return {.since_last_ack = since, .pending = true, .asking_again = false, .in_flight = in_flight};
}
// The system asking again (data resent, or a probe out), unanswered for `since` seconds.
PeerFacts Asking(double since, bool in_flight = true) {
  return {.since_last_ack = since, .pending = true, .asking_again = true, .in_flight = in_flight};
}

// The caller's window shut with data waiting: the system probes it at 0.2 s, then doubling up to
// 120 s; each probe waits for its answer for `answer_after` seconds (for ever when negative).
PeerFacts ShutWindow(double t, double answer_after) {
  double probe_at = 0.2;
  double interval = 0.2;
  double last_ack = 0;
  for (;;) {
    if (t < probe_at) return Waiting(t - last_ack, false);
    if (answer_after < 0) return Asking(t, false);  // this probe and every later one unanswered
    if (t < probe_at + answer_after) return Asking(t - last_ack, false);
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

// A side whose memory cannot take the door's data: nothing is acknowledged between the system's
// resendings, which come further and further apart (0.2 s, doubling up to 120 s), and each is
// answered at once.
PeerFacts ResentAndAnswered(double t) {
  if (t < 0.2) return Waiting(t);
  double resent = 0.2;
  for (double gap = 0.4; resent + gap <= t; gap = std::min(gap * 2, 120.0)) resent += gap;
  return {.since_last_ack = t - resent, .pending = true, .asking_again = false, .in_flight = false};
}

// Looked at once a second, as a waiting door asks; silent at most a second after the bound.
constexpr double kBound = PeerWatch::kSilenceSeconds;
constexpr double kNoAck = PeerWatch::kNoAckSeconds;

// A 2400-bit/s link behind a 200-KB queue: the system's time-out backed off to 113 s, so nothing
// is resent for minutes; a live side acknowledges a packet or two each 9.7 s all the same. One
// that vanishes at `gone_at` acknowledges nothing more.
PeerFacts DeepQueue(double t, double gone_at) {
  if (t >= 113 + gone_at) return Asking(t - gone_at);
  if (t >= gone_at) return Waiting(t - gone_at);
  return Waiting(t - 9.7 * static_cast<int>(t / 9.7));
}

const Case kCases[] = {
    {"a shut window whose probes are answered", [](double t) { return ShutWindow(t, 0.001); }, -1},
    {"a shut window whose probes are answered slowly (a 2400-bps caller far away)",
     [](double t) { return ShutWindow(t, 2.5); }, -1},
    {"a slow reader: data in flight, acknowledged every 3 s",
     [](double t) { return Waiting(t - 3 * static_cast<int>(t / 3)); }, -1},
    // 14 s without a word, then a full packet's round trip at 2400 bit/s: 19.5 s in all.
    {"a 2400-bps line's lost tail, resent after 14 s and answered 5.5 s later",
     [](double t) { return LostTail(t, 14, 5.5); }, -1},
    {"a side that cannot take the data answers each resending, minutes apart",
     [](double t) { return ResentAndAnswered(t); }, -1},
    {"behind a deep queue, acknowledged every 9.7 s", [](double t) { return DeepQueue(t, 1e9); },
     -1},
    {"behind a deep queue, vanished at second 1 with data in flight",
     [](double t) { return DeepQueue(t, 1); }, 1 + kNoAck + 1, kNoAck},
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
  EXPECT_FALSE(watch.Silent(9, PeerFacts{.since_last_ack = 3}));
  EXPECT_LT(watch.SilentAt(), 0);  // nothing waits for an answer
  EXPECT_FALSE(watch.Silent(10, Waiting(0.5)));
  EXPECT_DOUBLE_EQ(watch.SilentAt(), 10 + kNoAck);  // data in flight since an acknowledgement
  EXPECT_FALSE(watch.Silent(11, Asking(1.5)));
  EXPECT_DOUBLE_EQ(watch.SilentAt(), 11 + kBound);  // the asking again ends it sooner
  EXPECT_FALSE(watch.Silent(10.9 + kBound, Asking(1.4 + kBound)));
  EXPECT_TRUE(watch.Silent(11 + kBound, Asking(1.5 + kBound)));
}

// The system's TCP_INFO turned into the facts, as the system gave them on the loopback and at
// 2400 bit/s (times in milliseconds ago; `queued` the bytes not yet acknowledged, sent or not).
TEST(PeerFacts, OnlyTheSystemsLastAskingLeftUnansweredCounts) {
  struct Row {
    const char* name;
    unsigned backoff, probes, unacked, last_data_sent, last_ack_recv;
    int queued;
    bool pending, asking_again, in_flight;
  };
  const Row rows[] = {
      // The caller's memory full: the data it cannot hold is resent each time the backed-off
      // time-out passes (26 s apart by now), and each resending is answered at once.
      {"a stopped reader's data resent and answered", 7, 0, 1, 12164, 12164, 32768, true, false,
       false},
      {"data resent and not answered since", 3, 0, 2, 500, 9000, 2900, true, true, false},
      {"a first sending waiting for its answer on a slow line", 0, 0, 5, 100, 3000, 7000, true,
       false, true},
      {"a window probe or a keep-alive out", 4, 1, 0, 20000, 800, 4096, true, true, false},
      {"a shut window between answered probes", 4, 0, 0, 20000, 800, 4096, true, false, false},
      {"a quiet line", 0, 0, 0, 9000, 5000, 0, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tcp_info info{};
    info.tcpi_backoff = static_cast<std::uint8_t>(row.backoff);
    info.tcpi_probes = static_cast<std::uint8_t>(row.probes);
    info.tcpi_unacked = row.unacked;
    info.tcpi_last_data_sent = row.last_data_sent;
    info.tcpi_last_ack_recv = row.last_ack_recv;
    const PeerFacts facts = linux_platform::PeerFactsFrom(info, row.queued);
    EXPECT_DOUBLE_EQ(facts.since_last_ack, row.last_ack_recv / 1000.0);
    EXPECT_EQ(facts.pending, row.pending);
    EXPECT_EQ(facts.asking_again, row.asking_again);
    EXPECT_EQ(facts.in_flight, row.in_flight);
  }
}

}  // namespace
}  // namespace corvreel
