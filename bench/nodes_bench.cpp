// Many nodes on one machine. Each prints one JSON object.
//
//   bench_nodes saves [NODES [SAVES]]  NODES nodes (16), each its own process on the real clock,
//                                      saving their callers into one player file SAVES times
//                                      (50) back to back: saves per second, and the median and
//                                      slowest save with its wait for the player file's lock
//   bench_nodes hangups [NODES [SAVES]] the same, once with ordinary saves (Q) and once with the
//                                      saves of callers who hung up, side by side: median and
//                                      slowest save of each, and their ratios
//   bench_nodes kills [KILLS]          a node killed KILLS times (200) in the middle of saving:
//                                      the hidden temporary files left beside the player file,
//                                      and left once the next node has saved
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/linux/linux_platform.h"
#include "records/end_of_visit.h"
#include "records/player_file.h"
#include "records/players.h"
#include "terminal/door.h"
#include "terminal/game_state.h"

namespace corvreel {
namespace {

using Seconds = std::chrono::duration<double>;

std::string NodeName(int node) {
  return "NODE " + std::to_string(node) + " CALLER";
}

// Reads exactly `size` bytes from `fd`; false at its end.
bool ReadAll(int fd, void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// One node: waits for the start, then saves its caller `saves` times, each with a new amount,
// and writes the seconds each save took (its wait for the lock included) to `out`.
std::filesystem::path NewGameDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "corvreel-bench-nodes-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// A node of its own: a door on the real clock with the fake keyboard, console and speaker.
struct Node {
  linux_platform::LinuxClock clock;
  linux_platform::SystemRandom random;
  linux_platform::LinuxWaiter waiter{clock, -1};
  fake::FakeKeyboard keyboard;
  fake::FakeConsole console;
  fake::FakeSpeaker speaker;
  SessionState state;
  Door door;
  PlayerTable players;

  Node(const std::filesystem::path& dir, const std::string& name)
      : door(state, Platform{clock, random, waiter, keyboard, console, speaker, nullptr}, dir) {
    state.CommPort = "LOCAL";
    state.MinutesAllowed = 60;
    state.UserName = name;
  }
};

// How a node saves: as after Q, or as after a hang-up.
enum class SaveKind { kQuit, kHangUp };

int RunNode(const std::filesystem::path& dir, int node_number, int saves, int start, int out,
            SaveKind kind) {
  Node node(dir, NodeName(node_number));
  std::vector<double> took;
  try {
    LoadPlayers(node.door, node.players);
    PlayerRecord& row = node.players.Slot(static_cast<int>(node.state.PlayerIndex));
    row.Name = node.state.UserName;
    row.Money = 1000;
    row.LastDate = node.clock.DateText();
    node.state.Alias = node.state.UserName;
    node.state.SoundMode = "Y";
    char go;
    if (!ReadAll(start, &go, 1)) return 4;
    for (int save = 1; save <= saves; ++save) {
      node.state.Cash = 1000 * node_number + save;
      node.state.SpinsTotal = static_cast<float>(save);
      const auto before = std::chrono::steady_clock::now();
      if (kind == SaveKind::kHangUp) {
        MarkPlayedToday(node.door, node.players);
        SaveAfterHangUp(node.door, node.players);
      } else {
        SavePlayers(node.door, node.players);
      }
      took.push_back(Seconds(std::chrono::steady_clock::now() - before).count());
    }
  } catch (const Failure&) {
    return 2;
  } catch (const ProgramEnd&) {
    return 3;
  }
  const auto size = took.size() * sizeof(double);
  return write(out, took.data(), size) == static_cast<ssize_t>(size) ? 0 : 5;
}

int HiddenFiles(const std::filesystem::path& dir) {
  int hidden = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    hidden += entry.path().filename().string().front() == '.' ? 1 : 0;
  }
  return hidden;
}

int Kills(int kills) {
  const std::filesystem::path dir = NewGameDir();
  std::string sixty = "12-01-1994\r\n";
  for (int i = 1; i <= 60; ++i) sixty += "P" + std::to_string(i) + ",A, 50, 1, 0,12-09-1994,Y\r\n";
  std::ofstream(dir / "Player.$$$", std::ios::binary) << sixty;
  std::mt19937 random(1994);
  for (int round = 0; round < kills; ++round) {
    int saved[2];
    if (pipe(saved) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
      close(saved[0]);
      Node node(dir, "DOOMED");
      try {
        LoadPlayers(node.door, node.players);
        for (;;) {
          node.state.Cash += 1;
          SavePlayers(node.door, node.players);
          if (write(saved[1], "s", 1) != 1) _exit(1);
        }
      } catch (...) {
        _exit(2);
      }
    }
    close(saved[1]);
    char done;
    if (read(saved[0], &done, 1) != 1) return 1;
    // Somewhere in the next save, or the one after.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(saved[0]);
  }
  const int left = HiddenFiles(dir);
  Node next(dir, "NEXT CALLER");
  LoadPlayers(next.door, next.players);
  SavePlayers(next.door, next.players);
  const int left_after_save = HiddenFiles(dir);
  std::ifstream in(dir / "Player.$$$", std::ios::binary);
  const PlayerFile file = ParsePlayerFile(std::string(std::istreambuf_iterator<char>(in), {}));
  std::filesystem::remove_all(dir);
  std::printf(
      "{\"figure\": \"kills\", \"kills\": %d, \"temporaries_left\": %d, "
      "\"temporaries_left_after_next_save\": %d, \"players_in_file\": %d}\n",
      kills, left, left_after_save, file.table.Count());
  return file.table.Count() >= 60 ? 0 : 1;
}

// The median and slowest save of a run; nothing when a node failed or a record came out wrong.
struct SaveFigures {
  double median = 0;
  double slowest = 0;
  bool right = false;
};

SaveFigures Saves(int nodes, int saves, SaveKind kind, bool print) {
  const std::filesystem::path dir = NewGameDir();
  {
    linux_platform::LinuxClock clock;
    std::ofstream(dir / "Player.$$$", std::ios::binary) << clock.DateText() << "\r\n";
  }
  int start[2], results[2];
  if (pipe(start) != 0 || pipe(results) != 0) return {};
  std::vector<pid_t> children;
  for (int node = 1; node <= nodes; ++node) {
    const pid_t child = fork();
    if (child == 0) {
      close(start[1]);
      close(results[0]);
      _exit(RunNode(dir, node, saves, start[0], results[1], kind));
    }
    children.push_back(child);
  }
  close(start[0]);
  close(results[1]);
  // Every node has loaded its caller; they all begin saving at once.
  usleep(200'000);
  const auto began = std::chrono::steady_clock::now();
  const std::string go(static_cast<std::size_t>(nodes), 'g');
  if (write(start[1], go.data(), go.size()) != static_cast<ssize_t>(go.size())) return {};
  close(start[1]);
  std::vector<double> took;
  double value;
  while (ReadAll(results[0], &value, sizeof value)) took.push_back(value);
  bool all_ran = true;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    all_ran = all_ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  const double seconds = Seconds(std::chrono::steady_clock::now() - began).count();

  std::ifstream in(dir / "Player.$$$", std::ios::binary);
  const PlayerFile file = ParsePlayerFile(std::string(std::istreambuf_iterator<char>(in), {}));
  int right = 0;
  for (int node = 1; node <= nodes; ++node) {
    const int slot = file.table.Find(NodeName(node));
    if (slot > 0 && file.table.Slot(slot).Money == 1000 * node + saves) ++right;
  }
  std::filesystem::remove_all(dir);
  if (!all_ran || took.size() != static_cast<std::size_t>(nodes * saves)) {
    std::fprintf(stderr, "a node failed\n");
    return {};
  }
  std::sort(took.begin(), took.end());
  if (print) {
    std::printf(
        "{\"figure\": \"nodes_saving\", \"nodes\": %d, \"saves_each\": %d, \"seconds\": %.3f, "
        "\"saves_per_second\": %.1f, \"median_save_seconds\": %.6f, \"p99_save_seconds\": %.6f, "
        "\"slowest_save_seconds\": %.6f, \"records_right\": %d}\n",
        nodes, saves, seconds, static_cast<double>(took.size()) / seconds, took[took.size() / 2],
        took[took.size() * 99 / 100], took.back(), right);
  }
  return {took[took.size() / 2], took.back(), right == nodes};
}

// The save of callers who hung up beside ordinary saves, each NODES nodes at once.
int HangUps(int nodes, int saves) {
  const SaveFigures quit = Saves(nodes, saves, SaveKind::kQuit, false);
  const SaveFigures hang_up = Saves(nodes, saves, SaveKind::kHangUp, false);
  if (!quit.right || !hang_up.right) return 1;
  std::printf(
      "{\"figure\": \"hang_up_saves\", \"nodes\": %d, \"saves_each\": %d, "
      "\"quit_median_seconds\": %.6f, \"quit_slowest_seconds\": %.6f, "
      "\"hang_up_median_seconds\": %.6f, \"hang_up_slowest_seconds\": %.6f, "
      "\"median_ratio\": %.3f, \"slowest_ratio\": %.3f}\n",
      nodes, saves, quit.median, quit.slowest, hang_up.median, hang_up.slowest,
      hang_up.median / quit.median, hang_up.slowest / quit.slowest);
  return 0;
}

}  // namespace
}  // namespace corvreel

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "saves";
  if (what == "kills") return corvreel::Kills(argc > 2 ? std::atoi(argv[2]) : 200);
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 16;
  const int saves = argc > 3 ? std::atoi(argv[3]) : 50;
  if (what == "hangups") return corvreel::HangUps(nodes, saves);
  return corvreel::Saves(nodes, saves, corvreel::SaveKind::kQuit, true).right ? 0 : 1;
}
