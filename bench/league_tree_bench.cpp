// A league of hundreds of boards through a tree of hubs, on one machine, with no mailer: each
// board has its own game directory, inbound and outbound, and a round of the "mailer" moves every
// file listed in a board's .flo to the addressee's inbound (as binkd would), after which every
// board that got mail syncs. Prints one JSON object per run:
//
//   bench_league_tree [BOARDS]   BOARDS (200) boards in four regions of a net each, each region
//                                under a regional hub, the four under a top hub: hops and seconds
//                                until every board shows the same league top ten, files and bytes
//                                moved, flushes per sync (every fsync counted: --wrap=fsync); then
//                                the same with one regional hub down for the first round
//
// Seconds are those of the slowest sync of each hop (the boards are machines of their own), and
// the whole of all syncs beside them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fsync_count.h"
#include "league/league_config.h"
#include "league/league_run.h"
#include "league/packet.h"
#include "league/signing.h"
#include "league/standings.h"
#include "platform/fake/fake_platform.h"
#include "platform/file_ops.h"
#include "platform/linux/linux_processes.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;
constexpr int kRegions = 4;

league::SecretSeed SeedOf(int n) {
  league::SecretSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i * 7 + 1);
  seed[0] = static_cast<unsigned char>(n & 0xff);
  seed[1] = static_cast<unsigned char>(n >> 8);
  return seed;
}

struct Board {
  std::string address;
  std::string lines;  // its hub and route lines
  std::vector<int> neighbours;
  fs::path root;
  league::LeagueConfig config;
  bool down = false;
};

// The tree: board 0 the top hub 21:1/1, boards 1 to 4 the regional hubs 21:(1+r)/1, then the
// leaves, region by region, 21:(1+r)/(100+k).
std::vector<Board> MakeTree(int leaves, const fs::path& root) {
  std::vector<Board> boards;
  boards.push_back({"21:1/1", "hub 21:1/1\n", {}, {}, {}});
  for (int r = 1; r <= kRegions; ++r) {
    const std::string net = "21:" + std::to_string(1 + r);
    boards[0].lines += "route " + net + "/1 " + net + "/*\n";
    boards[0].neighbours.push_back(r);
    std::string up = "route 21:1/1 21:1/*";
    for (int other = 1; other <= kRegions; ++other) {
      if (other != r) up += " 21:" + std::to_string(1 + other) + "/*";
    }
    boards.push_back({net + "/1", "hub " + net + "/1\n" + up + "\n", {0}, {}, {}});
  }
  for (int n = 0; n < leaves; ++n) {
    const int region = 1 + n % kRegions;
    const std::string net = "21:" + std::to_string(1 + region);
    boards.push_back(
        {net + "/" + std::to_string(100 + n / kRegions), "hub " + net + "/1\n", {region}, {}, {}});
    boards[region].neighbours.push_back(static_cast<int>(boards.size()) - 1);
  }
  std::string members;
  for (std::size_t n = 0; n < boards.size(); ++n) {
    members += "member " + boards[n].address + " " +
               league::HexText(league::PublicKeyOf(SeedOf(static_cast<int>(n)))) + " Board " +
               std::to_string(n) + "\n";
  }
  for (std::size_t n = 0; n < boards.size(); ++n) {
    Board& board = boards[n];
    board.root = root / std::to_string(n);
    for (const char* dir : {"game", "inb", "outb"}) fs::create_directories(board.root / dir);
    const std::string text = "league Corvanta Cup\naddress " + board.address + "\noutbound " +
                             (board.root / "outb").string() + "\ninbound " +
                             (board.root / "inb").string() + "\nsecret LEAGUE.KEY\n" + board.lines +
                             members;
    const league::ConfigRead read = league::ParseLeagueConfig(text, board.root / "game");
    if (!read.config) {
      std::fprintf(stderr, "%s: %s\n", board.address.c_str(), read.fault.c_str());
      std::exit(1);
    }
    board.config = *read.config;
    const fs::path key = board.root / "game/LEAGUE.KEY";
    std::ofstream(key) << league::HexText(SeedOf(static_cast<int>(n))) << "\n";
    ::chmod(key.c_str(), 0600);
  }
  return boards;
}

struct Moved {
  int files = 0;
  std::size_t bytes = 0;
  int strays = 0;  // listed for a board that is no neighbour: no mailer would send it
};

// One round of the mailer: each board's .flo for each neighbour, both up, carried.
Moved CarryMail(std::vector<Board>& boards, std::vector<bool>& got) {
  Moved moved;
  for (Board& from : boards) {
    if (from.down) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(from.root / "outb")) {
      if (entry.path().extension() != ".flo") continue;
      int to = -1;
      for (const int n : from.neighbours) {
        const auto place =
            league::OutboundFor(from.root / "outb", 21, *league::ParseAddress(boards[n].address));
        if (place.Flo() == entry.path()) to = n;
      }
      if (to < 0) {
        ++moved.strays;
        continue;
      }
      if (boards[to].down) continue;
      std::ifstream flo(entry.path());
      for (std::string line; std::getline(flo, line);) {
        const fs::path file = line.substr(1);
        moved.bytes += fs::file_size(file);
        fs::copy_file(file, boards[to].root / "inb" / file.filename());
        fs::remove(file);
        ++moved.files;
      }
      fs::remove(entry.path());
      got[to] = true;
    }
  }
  return moved;
}

// Whether every board shows the same league top ten, of every board's own standings.
bool Agreed(const std::vector<Board>& boards) {
  std::vector<league::LeagueRow> first;
  for (std::size_t n = 0; n < boards.size(); ++n) {
    const auto kept = league::KeptPackets(boards[n].root / "game", boards[n].config, "2026-12");
    if (kept.size() != boards.size()) return false;
    const auto rows = league::LeagueTopTen(kept, boards[n].config);
    if (n == 0) first = rows;
    const auto same = [](const league::LeagueRow& a, const league::LeagueRow& b) {
      return a.alias == b.alias && a.money == b.money && a.board == b.board;
    };
    if (!std::equal(rows.begin(), rows.end(), first.begin(), first.end(), same)) return false;
  }
  return true;
}

void Run(int leaves, bool region_down) {
  std::string pattern = (fs::temp_directory_path() / "corvreel-bench-tree-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  std::vector<Board> boards = MakeTree(leaves, root);
  fake::FakeClock clock{36000.0, "12-10-2026"};
  for (std::size_t n = 0; n < boards.size(); ++n) {
    const int money = 1000 + static_cast<int>(n) * 37 % 5000;
    league::SendStandings(boards[n].root / "game", boards[n].config, clock, "2026-12",
                          {{"PLAYER " + std::to_string(n), money, 5, "12-10-2026"}}, 0);
  }
  if (region_down) boards[1].down = true;
  int hops = 0, syncs = 0, files = 0, strays = 0;
  std::size_t bytes = 0;
  long sync_flushes = 0, most_flushes = 0;
  double slowest_total = 0, all_syncs = 0;
  bool agreed = false;
  while (!agreed && hops < 20) {
    std::vector<bool> got(boards.size(), false);
    const Moved moved = CarryMail(boards, got);
    boards[1].down = false;  // down for the first round alone
    files += moved.files;
    bytes += moved.bytes;
    strays += moved.strays;
    ++hops;
    double slowest = 0;
    for (std::size_t n = 0; n < boards.size(); ++n) {
      if (!got[n]) continue;
      flushes = 0;
      const auto start = std::chrono::steady_clock::now();
      league::SyncLeague(boards[n].root / "game", boards[n].config, clock, 0);
      const double took = Seconds(std::chrono::steady_clock::now() - start).count();
      slowest = std::max(slowest, took);
      all_syncs += took;
      sync_flushes += flushes;
      most_flushes = std::max(most_flushes, flushes);
      ++syncs;
    }
    slowest_total += slowest;
    if (moved.files == 0) break;
    agreed = Agreed(boards);
  }
  std::printf(
      "{\"boards\": %zu, \"regional_hub_down_first_round\": %s, \"agreed\": %s, \"hops\": %d, "
      "\"seconds_slowest_sync_per_hop\": %.3f, \"seconds_all_syncs\": %.3f, \"files_moved\": %d, "
      "\"bytes_moved\": %zu, \"files_for_no_neighbour\": %d, \"syncs\": %d, "
      "\"flushes_per_sync\": %.1f, \"most_flushes_in_a_sync\": %ld}\n",
      boards.size(), region_down ? "true" : "false", agreed ? "true" : "false", hops, slowest_total,
      all_syncs, files, bytes, strays, syncs,
      syncs ? static_cast<double>(sync_flushes) / syncs : 0.0, most_flushes);
  std::fflush(stdout);
  fs::remove_all(root);
}

}  // namespace
}  // namespace corvreel

int main(int argc, char** argv) {
  corvreel::linux_platform::LinuxProcesses processes;  // as the door has them
  corvreel::UseProcesses(processes);
  const int leaves = argc > 1 ? std::atoi(argv[1]) : 200;
  if (leaves < corvreel::kRegions || leaves > 480) {
    std::fprintf(stderr, "usage: bench_league_tree [BOARDS: 4 to 480]\n");
    return 2;
  }
  corvreel::Run(leaves, false);
  corvreel::Run(leaves, true);
  return 0;
}
