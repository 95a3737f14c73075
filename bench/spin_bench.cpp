// What one spin costs: the CPU time of a spin whose pauses take no time (a fake clock), and the
// writes and bytes a losing spin sends down the caller's line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "game/random.h"
#include "game/reels.h"
#include "game/screen_texts.h"
#include "game/spin.h"
#include "platform/fake/fake_platform.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {
namespace {

constexpr std::int32_t kCash = 1000;
constexpr std::int32_t kBet = 100;

// The pauses of an ENTER spin that loses: the handle comes up in 8 rows of 0.05 seconds each,
// and each of the 258 reel frames waits before it unless SpeedFactor is 0.
int LosingSpinPauses(int speed_factor) {
  constexpr int kHandleRows = 8;
  constexpr int kFrames = 120 + 48 + 90;
  return kHandleRows + (speed_factor > 0 ? kFrames : 0);
}

// The first generator state whose ENTER spin loses: after FirstDraw, the next three rolls are
// the reels.
std::uint32_t LosingState() {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  for (std::uint32_t state = 1;; ++state) {
    random.state = state;
    float r = 0, previous = 0;
    int reels[4] = {};
    for (int& reel : reels) {
      RollOneToTen(random, r, previous);
      reel = static_cast<int>(r);
    }
    if (PayFor(reels[1], reels[2], reels[3], kBet).win_flashes == 0) return state;
  }
}

// A fake clock that wakes a little late, as a real one does. On the plain fake clock a pause
// that starts exactly where the previous one ended can land on the tick it began in and take no
// time at all, which would hide pauses from the count.
class LateClock : public fake::FakeClock {
 public:
  void SleepUntil(double monotonic) override { FakeClock::SleepUntil(monotonic + kLateBy); }

 private:
  static constexpr double kLateBy = 50e-6;  // seconds
};

// A remote caller at the machine with music on, ready to pull the handle with ENTER.
struct SpinRig {
  struct Machine {
    LateClock clock;
    fake::SeededRandom random{clock};
    fake::FakeKeyboard keyboard;
    fake::FakeLink link;
    fake::FakeConsole console;
    fake::FakeSpeaker speaker;
    fake::FakeWaiter input{clock, keyboard, link};
  } machine;
  SessionState state;
  Door door{state, Platform{machine.clock, machine.random, machine.input, machine.keyboard,
                            machine.console, machine.speaker, &machine.link}};
  std::uint32_t losing_state = LosingState();

  explicit SpinRig(int speed_factor) {
    PrepareScreenTexts(state);
    state.CommPort = "COM2:";
    state.MinutesAllowed = 60;
    state.MachineNo = 5;
    state.SoundMode = "Y";
    state.SpeedFactor = static_cast<float>(speed_factor);
  }

  // One losing spin; what it sent is dropped first so that memory stays flat.
  void LosingSpin() {
    machine.link.sent.clear();
    machine.console.shown.clear();
    state.ExitReason = "\r";
    state.Cash = kCash;
    state.Bet = kBet;
    machine.random.state = losing_state;
    SpinReels(door);
    // What the spin left gathered goes out at the next key wait.
    door.Flush();
  }
};

// CPU time of one losing spin with music on; the fake clock makes every pause free.
void BM_SpinCpu(benchmark::State& bench) {
  SpinRig rig(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    rig.LosingSpin();
    benchmark::DoNotOptimize(rig.machine.link.sent.data());
  }
  if (rig.state.Cash != kCash - kBet) bench.SkipWithError("the spin did not lose");
}
BENCHMARK(BM_SpinCpu)->ArgName("SpeedFactor")->Arg(4)->Arg(0)->Unit(benchmark::kMicrosecond);

// Writes and bytes to the caller's line for one losing spin, and the spin's pauses: each pause
// sends what is gathered, so the writes should be the pauses plus the gathered rest.
void BM_SpinOutput(benchmark::State& bench) {
  const int speed_factor = static_cast<int>(bench.range(0));
  SpinRig rig(speed_factor);
  // Leave nothing gathered from before the spin.
  rig.door.Flush();
  int writes = 0, pauses = 0;
  std::size_t bytes = 0;
  for (auto _ : bench) {
    const int writes_before = rig.machine.link.writes;
    const int sleeps_before = rig.machine.clock.sleeps;
    rig.LosingSpin();
    writes = rig.machine.link.writes - writes_before;
    pauses = rig.machine.clock.sleeps - sleeps_before;
    bytes = rig.machine.link.sent.size();
  }
  if (pauses != LosingSpinPauses(speed_factor)) {
    bench.SkipWithError(("the spin paused " + std::to_string(pauses) + " times").c_str());
  }
  bench.counters["writes"] = writes;
  bench.counters["pauses"] = pauses;
  bench.counters["write_limit"] = pauses + 2;
  bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SpinOutput)
    ->ArgName("SpeedFactor")
    ->Arg(4)
    ->Arg(0)
    ->Iterations(20)
    ->Repetitions(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvreel
