// What the player file costs: load, rank and save of a full table of 100 players, first the part
// done in memory, then the whole save with its flush to disk; and eight nodes saving into one
// player file at once.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/linux/linux_platform.h"
#include "records/player_file.h"
#include "records/player_table.h"
#include "records/players.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {
namespace {

constexpr std::string_view kFileDate = "12-01-1994";
constexpr std::string_view kToday = "12-10-1994";  // the fake clock's day

// A game directory of its own under the system's temporary folder, removed at the end.
struct GameDir {
  std::filesystem::path path;
  explicit GameDir(const std::string& name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("corvreel-bench-" + name + "-XXXXXX")).string();
    path = mkdtemp(pattern.data());
  }
  ~GameDir() { std::filesystem::remove_all(path); }
};

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A full player file: 100 players with money in no particular order, about half of them seen
// today.
std::string FullPlayerFile() {
  PlayerTable table;
  for (int slot = 1; slot <= kPlayerSlots; ++slot) {
    PlayerRecord& record = table.Slot(slot);
    record.Name = "PLAYER NUMBER " + std::to_string(slot);
    record.Alias = "LUCKY " + std::to_string(slot);
    record.Money = (slot * 7919) % 100'000;
    record.SpinsTotal = static_cast<float>(slot * 3);
    record.SpinsToday = static_cast<float>(slot % 20);
    record.LastDate = slot % 2 == 0 ? std::string(kToday) : "12-09-1994";
    record.SoundMode = "Y";
  }
  SortRankOrder(table);
  return PlayerFileText(kFileDate, table);
}

// A visit on a fake machine whose caller is one of the players of the full file.
struct Visit {
  fake::FakeMachine machine;
  SessionState state;
  Door door;
  PlayerTable players;

  explicit Visit(const std::filesystem::path& dir) : door(state, machine.Local(), dir) {
    state.CommPort = "LOCAL";
    state.MinutesAllowed = 60;
    state.UserName = "PLAYER NUMBER 42";
  }
};

// The in-memory part of load, rank and save: the file's bytes read into the table, the caller's
// values put in and the table ranked, and the file's bytes made again.
void BM_PlayerFileInMemory(benchmark::State& bench) {
  const std::string bytes = FullPlayerFile();
  Visit visit(".");
  visit.state.Cash = 5000;
  for (auto _ : bench) {
    PlayerFile file = ParsePlayerFile(bytes);
    visit.players = std::move(file.table);
    visit.state.PlayerIndex = static_cast<float>(visit.players.Find(visit.state.UserName));
    RankPlayers(visit.door, visit.players);
    std::string saved = PlayerFileText(file.date, visit.players);
    benchmark::DoNotOptimize(saved.data());
  }
  if (visit.players.Count() != kPlayerSlots) bench.SkipWithError("not all players were read");
}
BENCHMARK(BM_PlayerFileInMemory)->Unit(benchmark::kMicrosecond);

// The whole of it on disk: the load at the start of a visit, and the save at its end, which takes
// the lock, reads the file again, ranks, writes a new file, flushes it to disk and renames it
// over the old one.
void BM_PlayerFileOnDisk(benchmark::State& bench) {
  GameDir dir("disk");
  { std::ofstream(dir.path / "Player.$$$", std::ios::binary) << FullPlayerFile(); }
  std::int32_t cash = 0;
  for (auto _ : bench) {
    Visit visit(dir.path);
    LoadPlayers(visit.door, visit.players);
    visit.state.Cash = ++cash;
    RankPlayers(visit.door, visit.players);
    SavePlayers(visit.door, visit.players);
  }
  const PlayerFile file = ParsePlayerFile(ReadFileBytes(dir.path / "Player.$$$"));
  const int caller = file.table.Find("PLAYER NUMBER 42");
  if (file.table.Count() != kPlayerSlots || caller == 0 || file.table.Slot(caller).Money != cash) {
    bench.SkipWithError("the saved file lost a record or the caller's money");
  }
}
BENCHMARK(BM_PlayerFileOnDisk)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(1);

// ------------------------------------------------------------------------ nodes at once

constexpr int kNodes = 8;
constexpr int kPlayersPerNode = 12;
constexpr int kRounds = 25;

std::string NodePlayerName(int node, int player) {
  return "NODE " + std::to_string(node) + " PLAYER " + std::to_string(player);
}

// A different amount for every node, player and round.
std::int32_t NodeAmount(int node, int player, int round) {
  return 1'000'000 * node + 1000 * player + round;
}

// One BBS node as its own process: its players' visits, on the real clock (a node that finds
// the player file held waits on it), each player saved kRounds times with a new amount. Returns
// the process's exit status.
int RunNode(const std::filesystem::path& dir, int node) {
  linux_platform::LinuxClock clock;
  linux_platform::LinuxWaiter waiter(clock, -1);
  linux_platform::SystemRandom random;
  fake::FakeKeyboard keyboard;
  fake::FakeConsole console;
  fake::FakeSpeaker speaker;
  struct Player {
    SessionState state;
    std::unique_ptr<Door> door;
    PlayerTable players;
  };
  std::vector<Player> players(kPlayersPerNode);
  try {
    for (int p = 0; p < kPlayersPerNode; ++p) {
      Player& player = players[p];
      player.door = std::make_unique<Door>(
          player.state, Platform{clock, random, waiter, keyboard, console, speaker, nullptr}, dir);
      player.state.CommPort = "LOCAL";
      player.state.MinutesAllowed = 60;
      player.state.UserName = NodePlayerName(node, p + 1);
      LoadPlayers(*player.door, player.players);
      // A new player's row as the initiation leaves it.
      PlayerRecord& row = player.players.Slot(static_cast<int>(player.state.PlayerIndex));
      row.Name = player.state.UserName;
      row.Money = 1000;
      row.LastDate = clock.DateText();
      player.state.Alias = player.state.UserName;
      player.state.SoundMode = "Y";
      player.state.LastPlayDate = clock.DateText();
    }
    for (int round = 1; round <= kRounds; ++round) {
      for (int p = 0; p < kPlayersPerNode; ++p) {
        Player& player = players[p];
        player.state.Cash = NodeAmount(node, p + 1, round);
        player.state.SpinsTotal = static_cast<float>(round);
        SavePlayers(*player.door, player.players);
      }
    }
  } catch (const Failure& failure) {
    return 2;
  } catch (const ProgramEnd& end) {
    return 3;
  }
  return 0;
}

// Eight nodes at once, each saving its twelve players 25 times into one player file. Every one
// of the 96 records must end with its last amount.
void BM_NodesAtOnce(benchmark::State& bench) {
  double saves_per_second = 0;
  for (auto _ : bench) {
    GameDir dir("nodes");
    linux_platform::LinuxClock clock;
    { std::ofstream(dir.path / "Player.$$$", std::ios::binary) << clock.DateText() << "\r\n"; }
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int node = 1; node <= kNodes; ++node) {
      const pid_t child = fork();
      if (child == 0) _exit(RunNode(dir.path, node));
      children.push_back(child);
    }
    bool all_ran = true;
    for (const pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      all_ran = all_ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench.SetIterationTime(seconds);
    saves_per_second = kNodes * kPlayersPerNode * kRounds / seconds;

    const PlayerFile file = ParsePlayerFile(ReadFileBytes(dir.path / "Player.$$$"));
    int right = 0;
    for (int node = 1; node <= kNodes; ++node) {
      for (int p = 1; p <= kPlayersPerNode; ++p) {
        const int slot = file.table.Find(NodePlayerName(node, p));
        if (slot > 0 && file.table.Slot(slot).Money == NodeAmount(node, p, kRounds)) ++right;
      }
    }
    bench.counters["records_right"] = right;
    if (!all_ran) {
      bench.SkipWithError("a node failed");
    } else if (right != kNodes * kPlayersPerNode || file.table.Count() != right) {
      bench.SkipWithError("a record lost its last amount");
    }
  }
  bench.counters["saves_per_second"] = saves_per_second;
}
BENCHMARK(BM_NodesAtOnce)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvreel
