// The caller on a serial line judged as on every other line: by the progress of the door's
// output and by the modem's carrier, whether the door is writing, pausing or waiting for a key.
// A pseudo-terminal pair stands in for the modem's cable; its modem lines, which a
// pseudo-terminal lacks, are set by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/caller_gone.h"
#include "platform/fake/fake_platform.h"
#include "platform/line_fixture.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/serial_link.h"

namespace corvreel::linux_platform {
namespace {

constexpr int kAllUp = modem::kCarrierDetect | modem::kDataSetReady | modem::kClearToSend;

// A serial line whose modem lines the test sets: `status` until `carrier_drops_at` on the
// monotonic clock, then the same without carrier detect.
class ModemLine : public SerialLink {
 public:
  ModemLine(const std::string& device, Clock& clock, std::vector<std::string>& notes)
      : SerialLink(device, 19200, clock, notes) {}
  int status = kAllUp;
  double carrier_drops_at = -1;

 protected:
  std::optional<int> ModemLines() override {
    const bool dropped = carrier_drops_at >= 0 && MonotonicNow() >= carrier_drops_at;
    return dropped ? status & ~modem::kCarrierDetect : status;
  }
};

// How a step on the line ended: the failure it threw (code 0 for none), the device it named,
// how much of a write the line took, and the seconds it took.
struct Outcome {
  int code = 0;
  bool gone = false;
  std::string device;
  std::size_t taken = 0;
  double seconds = 0;
};

Outcome Timed(const std::function<void()>& step) {
  Outcome outcome;
  const double start = MonotonicNow();
  try {
    step();
  } catch (const Failure& failure) {
    outcome.code = failure.code;
    outcome.gone = failure.caller_gone;
    outcome.device = failure.device;
    outcome.taken = failure.bytes_taken;
  }
  outcome.seconds = MonotonicNow() - start;
  return outcome;
}

// More than a pseudo-terminal holds: a write of it stands still once the caller stops reading.
const std::string kLongScreen(1 << 20, 'X');

// A caller who stops reading: nothing of the door's output drains any more. With no modem lines
// nothing says the caller's side is there, and the modem's 7 seconds without progress end it;
// a modem whose carrier stays up keeps the caller to the visit's last moment, as a TCP caller
// whose side answers is kept. Either way the caller is gone, "stopped reading", and the write
// says how much the line took: exactly what reaches the caller, nothing twice.
TEST(SerialJudge, OutputThatStandsStillIsACallerWhoStoppedReading) {
  struct Case {
    const char* name;
    bool modem_lines;
    double limit;  // the visit's last moment, seconds from the write
    double at_least, at_most;
  };
  const Case cases[] = {
      {"no modem lines", false, 0, 6.9, 9.5},
      {"a modem's carrier up", true, 9, 8.9, 11.5},
  };
  std::vector<std::future<void>> running;
  for (const Case& c : cases) {
    running.push_back(std::async(std::launch::async, [c] {
      SCOPED_TRACE(c.name);
      fake::FakeClock clock;
      std::vector<std::string> notes;
      PtyPair pty;
      std::optional<SerialLink> plain;
      std::optional<ModemLine> modem;
      SerialLink& line = c.modem_lines
                             ? static_cast<SerialLink&>(modem.emplace(pty.far_name, clock, notes))
                             : plain.emplace(pty.far_name, 19200, clock, notes);
      line.LimitWrites(c.limit);
      const Outcome outcome = Timed([&] { line.Write(kLongScreen); });
      EXPECT_EQ(outcome.code, code::kCallerGone);
      EXPECT_TRUE(outcome.gone);
      EXPECT_EQ(outcome.device, pty.far_name + " stopped reading");
      EXPECT_GE(outcome.seconds, c.at_least);
      EXPECT_LE(outcome.seconds, c.at_most);
      ASSERT_GT(outcome.taken, 0u);
      const std::string reached = ReadAvailable(pty.near, outcome.taken);
      EXPECT_EQ(reached.size(), outcome.taken);
      pollfd more{pty.near, POLLIN, 0};
      EXPECT_EQ(poll(&more, 1, 100), 0) << "the caller got more than the line took";
    }));
  }
  for (auto& run : running) run.get();
}

// A dropped carrier is the caller hanging up, found within a second or two wherever the door
// is: in a stalled write, waiting for a key, in a pause; and at once before a write, never after
// the modem's 7 seconds, never as a modem that did not answer.
TEST(SerialJudge, ADroppedCarrierIsFoundWithinTwoSecondsWhereverTheDoorWaits) {
  struct Case {
    const char* name;
    double drops_after;  // seconds after the step begins
    std::function<void(SerialLink&, LinuxWaiter&)> step;
  };
  const Case cases[] = {
      {"writing a screen the caller has stopped taking", 1,
       [](SerialLink& line, LinuxWaiter&) { line.Write(kLongScreen); }},
      {"waiting for a key", 0.5,
       [](SerialLink&, LinuxWaiter& waiter) {
         waiter.WaitForInput(MonotonicNow() + 20, Watch::kKeyboardAndLink);
       }},
      {"pausing", 0.5,
       [](SerialLink&, LinuxWaiter& waiter) {
         waiter.WaitForInput(MonotonicNow() + 20, Watch::kKeyboard);
       }},
      {"about to write, the carrier already down", 0,
       [](SerialLink& line, LinuxWaiter&) { line.Write("HELLO"); }},
  };
  std::vector<std::future<void>> running;
  for (const Case& c : cases) {
    running.push_back(std::async(std::launch::async, [c] {
      SCOPED_TRACE(c.name);
      fake::FakeClock clock;
      LinuxClock steady;
      std::vector<std::string> notes;
      PtyPair pty;
      ModemLine line(pty.far_name, clock, notes);
      LinuxWaiter waiter(steady, -1);
      waiter.set_line(&line);
      line.carrier_drops_at = MonotonicNow() + c.drops_after;
      const Outcome outcome = Timed([&] { c.step(line, waiter); });
      EXPECT_EQ(outcome.code, code::kCallerGone);
      EXPECT_TRUE(outcome.gone);
      EXPECT_EQ(outcome.device, pty.far_name + " carrier lost");
      EXPECT_LE(outcome.seconds, c.drops_after + 2);
      EXPECT_FALSE(line.Carrier());
    }));
  }
  for (auto& run : running) run.get();
}

// A modem that leaves data-set-ready down while its carrier is up has not hung up: the write
// fails as a device time-out (24), which the error trap may write again, and says nothing went.
TEST(SerialJudge, AModemThatDoesNotAnswerWithItsCarrierUpIsADeviceTimeOutNotAHangUp) {
  fake::FakeClock clock;  // the modem's 7 seconds pass on it at once
  std::vector<std::string> notes;
  PtyPair pty;
  ModemLine line(pty.far_name, clock, notes);
  line.status = modem::kCarrierDetect | modem::kClearToSend;
  const Outcome outcome = Timed([&] { line.Write("HELLO"); });
  EXPECT_EQ(outcome.code, code::kDeviceTimeout);
  EXPECT_FALSE(outcome.gone);
  EXPECT_EQ(outcome.taken, 0u);
  EXPECT_DOUBLE_EQ(clock.Monotonic(), kModemWaitSeconds);
  EXPECT_TRUE(line.Carrier());
}

// The caller's XOFF (Ctrl-S) and XON (Ctrl-Q) are keys like any other, as on the PC's port: they
// reach the game, and the door's output goes on regardless of them.
TEST(SerialJudge, TheCallersXoffAndXonAreKeysThatStopNothing) {
  fake::FakeClock clock;
  std::vector<std::string> notes;
  PtyPair pty;
  SerialLink line(pty.far_name, 19200, clock, notes);
  ASSERT_EQ(write(pty.near, "\x13", 1), 1);
  AwaitInput(line.fd());
  line.Write("HELLO");
  EXPECT_EQ(ReadAvailable(pty.near, 5), "HELLO");
  EXPECT_EQ(line.Read(8), "\x13");
  ASSERT_EQ(write(pty.near, "\x11", 1), 1);
  AwaitInput(line.fd());
  EXPECT_EQ(line.Read(8), "\x11");
}

}  // namespace
}  // namespace corvreel::linux_platform
