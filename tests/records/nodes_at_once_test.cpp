// Nodes at once on one player file: the lock waited for and handed on, saves cut short or killed
// half-way, and crowds of nodes saving or joining together. No record is ever lost or half-written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"
#include "platform/record_lock.h"
#include "records/game_files.h"
#include "records/player_file.h"
#include "records/players.h"
#include "records_fixture.h"

namespace corvreel {
namespace {

using testing::FailureCodeOf;
using testing::Join;
using testing::kThreePlayers;
using testing::kToday;
using testing::Node;
using testing::ReadFile;
using testing::RecordsTest;
using testing::WriteFile;

// The fake machine's platform with another clock and waiter in it.
Platform WithClockAndWaiter(fake::FakeMachine& machine, Clock& clock, Waiter& waiter) {
  return Platform{clock,           machine.random,  waiter, machine.keyboard,
                  machine.console, machine.speaker, nullptr};
}

// Every save waits as long, the save of a caller who hung up too: another node's long save loses
// no play of his.
TEST_F(RecordsTest, LockHeldByAnotherNodeIsWaitedForUpToItsBound) {
  WritePlayers(kThreePlayers);
  LoadPlayers(door, players);
  const std::function<void()> operations[] = {
      [&] { SavePlayers(door, players); },
      [&] { SaveAfterHangUp(door, players); },
      [&] { MonthlyRollover(door, players); },
      [&] { EnsurePlayerFile(door); },
  };
  auto other_node = RecordLock::TryExclusive(dir / "Player.LCK", "Player.LCK");
  ASSERT_TRUE(other_node);
  for (const auto& operation : operations) {
    const double start = machine.clock.Monotonic();
    EXPECT_EQ(FailureCodeOf(operation), code::kPermissionDenied);
    EXPECT_NEAR(machine.clock.Monotonic() - start, 30.0, 1e-5);
    EXPECT_EQ(state.CurrentFile, "Player.$$$");
  }
  EXPECT_EQ(PlayersFile(), kThreePlayers);
  EXPECT_FALSE(std::filesystem::exists(dir / "Player.$BU"));
}

// Lets the other node go after a few seconds of waiting.
template <typename Held>
class ReleasingWaiter : public Waiter {
 public:
  ReleasingWaiter(Clock& clock, std::optional<Held>& held, int release_after)
      : clock_(clock), held_(held), release_after_(release_after) {}
  void WaitForInput(double deadline, Watch) override {
    if (++waits_ == release_after_) held_.reset();
    clock_.SleepUntil(deadline);
  }

 private:
  Clock& clock_;
  std::optional<Held>& held_;
  int release_after_;
  int waits_ = 0;
};

TEST_F(RecordsTest, SaveGoesOnSoonAfterTheOtherNodeLetsGo) {
  // A waiting node tries again after a few milliseconds, not after whole seconds in which other
  // nodes come and go before it.
  WritePlayers(kThreePlayers);
  LoadPlayers(door, players);
  std::optional<RecordLock> other_node = RecordLock::TryExclusive(dir / "Player.LCK", "lock");
  ReleasingWaiter waiter(machine.clock, other_node, 3);
  Door waiting_door(state, WithClockAndWaiter(machine, machine.clock, waiter), dir);
  state.Cash = 777;
  const double start = machine.clock.Monotonic();
  SavePlayers(waiting_door, players);
  const double waited = machine.clock.Monotonic() - start;
  EXPECT_GE(waited, 3 * kLockRetryMin);
  EXPECT_LE(waited, 3 * kLockRetryMax);
  EXPECT_NE(PlayersFile().find("JANE DOE,LUCKY JANE, 777,"), std::string::npos);
}

TEST_F(RecordsTest, ANodeComingToAFreeLockLetsTheWaitingNodesGoFirst) {
  // A node that has just saved and saves again must not take the lock from under nodes that
  // were already waiting for it: it waits a turn. Alone, it takes the free lock at once.
  WritePlayers(kThreePlayers);
  LoadPlayers(door, players);
  double start = machine.clock.Monotonic();
  SavePlayers(door, players);
  EXPECT_EQ(machine.clock.Monotonic() - start, 0.0);

  std::optional<WaitingMark> other_node = WaitingMark::Take(dir / "Player.LCK", "lock");
  ReleasingWaiter waiter(machine.clock, other_node, 1);  // its turn comes, and it is gone
  Door polite_door(state, WithClockAndWaiter(machine, machine.clock, waiter), dir);
  start = machine.clock.Monotonic();
  SavePlayers(polite_door, players);
  const double waited = machine.clock.Monotonic() - start;
  EXPECT_GE(waited, kLockRetryMin);
  EXPECT_LE(waited, kLockRetryMax);
}

// Runs `child` in a forked process and returns its process id; its result is the exit status.
pid_t Fork(const std::function<int()>& child) {
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 100;
    try {
      status = child();
    } catch (const Failure& failure) {
      status = failure.code;
    } catch (...) {
      status = 101;
    }
    _exit(status);
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<std::string> HiddenFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename());
  }
  return names;
}

TEST_F(RecordsTest, ASaveCutShortLeavesTheOldFileWhole) {
  WritePlayers(kThreePlayers);
  const pid_t pid = Fork([&] {
    // The file-size limit makes every write past 100 bytes fail, as a full disk would.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    LoadPlayers(door, players);
    state.Cash = 1;
    SavePlayers(door, players);
    return 0;
  });
  EXPECT_EQ(ExitStatus(pid), code::kFileTooLarge);
  EXPECT_EQ(PlayersFile(), kThreePlayers);
  EXPECT_TRUE(HiddenFiles(dir).empty());
}

TEST_F(RecordsTest, TemporariesOfKilledWritersAreSweptUnderTheLock) {
  WritePlayers(kThreePlayers);
  // Left by saves, a backup, a roll-over and the boards killed before their renames (any letter
  // case), all written under the lock: all swept.
  const char* leftovers[] = {".Player.$$$.a1B2c3", ".player.$$$.ZZZZZZ", ".Player.$BU.q1w2e3",
                             ".player.LMO.000000", ".BLTG.LMO.abcdef",   ".BLT..x9x9x9",
                             ".bltg..fresh1"};
  // Someone else's: kept.
  const char* others[] = {".Player.$$$.mine", ".profile", "Player.$$$.a1B2c3"};
  for (const char* name : leftovers) WriteFile(dir / name, "PART");
  for (const char* name : others) WriteFile(dir / name, "KEEP");
  LoadPlayers(door, players);
  SavePlayers(door, players);
  std::vector<std::string> kept = HiddenFiles(dir);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{".Player.$$$.mine", ".profile"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "Player.$$$.a1B2c3"));
}

TEST_F(RecordsTest, KillDuringSavesLeavesAWholeFile) {
  std::string sixty = "12-01-1994\r\n";
  for (int i = 1; i <= 60; ++i) sixty += "P" + std::to_string(i) + ",A, 50, 1, 0,12-09-1994,Y\r\n";
  WritePlayers(sixty);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t pid = Fork([&] {
    close(pipe_ends[0]);
    LoadPlayers(door, players);
    Join(door, players, "DOOMED");
    for (;;) {
      state.SpinsTotal += 1;
      state.Cash += 1;
      SavePlayers(door, players);
      if (write(pipe_ends[1], "s", 1) != 1) return 1;
    }
  });
  close(pipe_ends[1]);
  for (int saves = 0; saves < 5;) {
    char done;
    ASSERT_EQ(read(pipe_ends[0], &done, 1), 1);
    ++saves;
  }
  // Somewhere in the next save, or the one after.
  std::this_thread::sleep_for(std::chrono::microseconds(std::random_device()() % 3000));
  kill(pid, SIGKILL);
  EXPECT_EQ(ExitStatus(pid), -SIGKILL);
  close(pipe_ends[0]);

  const PlayerFile file = ParsePlayerFile(PlayersFile());
  ASSERT_EQ(file.table.Count(), 61);
  const PlayerRecord& doomed = file.table.Slot(file.table.Find("JANE DOE"));
  EXPECT_GE(doomed.SpinsTotal, 5);
  EXPECT_EQ(doomed.Money, 1000 + doomed.SpinsTotal);  // both from one and the same save

  // Whatever the killed save left beside the file is gone once the next node has saved.
  Node next(dir, "NEXT CALLER");
  LoadPlayers(next.door, next.players);
  SavePlayers(next.door, next.players);
  EXPECT_TRUE(HiddenFiles(dir).empty());
}

// Real time, four times faster: a one-second wait for the lock takes a quarter of a second, and
// the lock's whole bound seven and a half, more than a loaded machine's flushes of every other
// node's saves take. The date and time of day stand still at 10:00:00 today, as the fake's.
class FastClock : public fake::FakeClock {
 public:
  static constexpr double kSpeed = 4.0;
  FastClock() : FakeClock(36000.0, std::string(kToday)) {}
  double Monotonic() override {
    return kSpeed *
           std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
               .count();
  }
  void SleepUntil(double monotonic) override {
    const double left = (monotonic - Monotonic()) / kSpeed;
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
  }
};

class SleepingWaiter : public Waiter {
 public:
  explicit SleepingWaiter(Clock& clock) : clock_(clock) {}
  void WaitForInput(double deadline, Watch) override { clock_.SleepUntil(deadline); }

 private:
  Clock& clock_;
};

// A node forked for a test: a fake machine of its own, but the clock and waiter it is given.
struct ForkedNode {
  fake::FakeMachine machine;
  SessionState state;
  Door door;

  ForkedNode(Clock& clock, Waiter& waiter, const std::filesystem::path& dir, std::string name)
      : door(state, WithClockAndWaiter(machine, clock, waiter), dir) {
    state.UserName = std::move(name);
    state.CommPort = "LOCAL";
  }
};

TEST_F(RecordsTest, NodesSavingAtOnceLoseNoRecord) {
  constexpr int kNodes = 4;
  constexpr int kSaves = 12;
  WritePlayers(kThreePlayers);
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(Fork([&, n] {
      FastClock clock;
      SleepingWaiter waiter(clock);
      ForkedNode node(clock, waiter, dir, "NODE " + std::to_string(n));
      PlayerTable table;
      LoadPlayers(node.door, table);
      Join(node.door, table, "N" + std::to_string(n));
      for (int save = 1; save <= kSaves; ++save) {
        node.state.SpinsTotal = static_cast<float>(save);
        node.state.Cash = 1000 + 10 * save;
        SavePlayers(node.door, table);
        const PlayerFile file = ParsePlayerFile(ReadFile(dir / "Player.$$$"));
        const int own = file.table.Find(node.state.UserName);
        if (own == 0 || file.table.Slot(own).SpinsTotal != static_cast<float>(save)) return 2;
      }
      return 0;
    }));
  }
  for (pid_t pid : nodes) EXPECT_EQ(ExitStatus(pid), 0);

  const PlayerFile file = ParsePlayerFile(PlayersFile());
  EXPECT_EQ(file.table.Count(), 3 + kNodes);
  for (int n = 0; n < kNodes; ++n) {
    const int slot = file.table.Find("NODE " + std::to_string(n));
    ASSERT_GT(slot, 0) << n;
    EXPECT_EQ(file.table.Slot(slot).SpinsTotal, kSaves);
    EXPECT_EQ(file.table.Slot(slot).Money, 1000 + 10 * kSaves);
  }
  EXPECT_EQ(file.table.Slot(file.table.Find("AL")).Money, 9000);
  EXPECT_TRUE(HiddenFiles(dir).empty());
}

// A full month said before play: 150 new players at once and 100 slots. Every visit let in takes
// its slot at the start and is saved at the end; the other 50 are told at the start.
TEST_F(RecordsTest, NewPlayersAtOnceTakeTheFreeSlotsAndTheRestAreToldAtTheStart) {
  constexpr int kNewPlayers = 150;
  WritePlayers("12-01-1994\r\n");
  std::vector<pid_t> nodes;
  for (int n = 0; n < kNewPlayers; ++n) {
    nodes.push_back(Fork([&, n] {
      linux_platform::LinuxClock clock;  // the lock's whole wait: a slow disk may need it
      SleepingWaiter waiter(clock);
      ForkedNode node(clock, waiter, dir, "NEW " + std::to_string(n));
      PlayerTable table;
      if (!LoadPlayers(node.door, table)) return 3;
      Join(node.door, table, "N" + std::to_string(n));
      node.state.Cash = 1000 + n;
      SavePlayers(node.door, table);
      return 0;
    }));
  }
  std::vector<int> let_in;
  int told = 0;
  for (int n = 0; n < kNewPlayers; ++n) {
    const int status = ExitStatus(nodes[static_cast<std::size_t>(n)]);
    if (status == 0) let_in.push_back(n);
    told += status == 3;
  }
  EXPECT_EQ(let_in.size(), 100u);
  EXPECT_EQ(told, 50);
  const PlayerFile file = ParsePlayerFile(PlayersFile());
  EXPECT_EQ(file.table.Count(), 100);
  for (const int n : let_in) {
    const int slot = file.table.Find("NEW " + std::to_string(n));
    ASSERT_GT(slot, 0) << n;
    EXPECT_EQ(file.table.Slot(slot).Money, 1000 + n);
    EXPECT_EQ(file.table.Slot(slot).Alias, "N" + std::to_string(n));
  }
}

}  // namespace
}  // namespace corvreel
