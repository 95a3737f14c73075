// What the league costs a board. Each prints one JSON object, with its baseline measured beside
// it in the same run.
//
//   bench_league sync [FILES]    one sync of an inbound holding FILES (10000) strangers' files
//                                and one member's packet: seconds and peak memory of the process
//                                that syncs, against one that only lists, reads and removes the
//                                same files (then put back)
//   bench_league hub [PACKETS]   PACKETS (300) members' packets through a hub of four boards, one
//                                sync each as the mailer's hook runs it: packets per second,
//                                against reading, verifying and writing each packet whole and
//                                flushed to disk for two members by hand
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "league/inbound.h"
#include "league/league_config.h"
#include "league/league_run.h"
#include "league/packet.h"
#include "league/signing.h"
#include "platform/atomic_file.h"
#include "platform/fake/fake_platform.h"
#include "platform/file_ops.h"
#include "platform/linux/linux_processes.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

league::SecretSeed SeedOf(unsigned char first) {
  league::SecretSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(first + i);
  return seed;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A board of a league of four, 21:1/1 the hub, in a fresh folder: its config.
struct Board {
  fs::path root;
  league::LeagueConfig config;

  explicit Board(const std::string& address) {
    std::string pattern = (fs::temp_directory_path() / "corvreel-bench-league-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    for (const char* dir : {"game", "inb", "outb"}) fs::create_directories(root / dir);
    std::string text = "league Corvanta Cup\naddress " + address + "\noutbound " +
                       (root / "outb").string() + "\ninbound " + (root / "inb").string() +
                       "\nsecret LEAGUE.KEY\nhub 21:1/1\n";
    const std::pair<const char*, unsigned char> members[] = {
        {"21:1/1", 51}, {"21:1/100", 1}, {"21:1/200", 101}, {"21:1/300", 151}};
    for (const auto& [member, seed] : members) {
      text += "member " + std::string(member) + " " +
              league::HexText(league::PublicKeyOf(SeedOf(seed))) + " Board " + member + "\n";
    }
    config = *league::ParseLeagueConfig(text, root / "game").config;
  }
  ~Board() { fs::remove_all(root); }
  fs::path Inbound() const { return root / "inb"; }
};

std::string PacketOf(int node, unsigned char seed, std::uint64_t sequence) {
  league::Packet packet{"Corvanta Cup",
                        {21, 1, node, 0},
                        "2026-12",
                        sequence,
                        {{"LUCKY JANE", 25300, 212}, {"SMITTY", 400, 35}}};
  return league::SignedPacket(packet, SeedOf(seed));
}

// Runs `work` in a child process: its wall seconds and its peak resident memory in KiB.
std::pair<double, long> InChild(const std::function<void()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
    if (::write(pipe_fds[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  double seconds = -1;
  if (::read(pipe_fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  ::close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {seconds, usage.ru_maxrss};
}

void FillInbound(const Board& board, int files) {
  const std::string tag = league::LeagueTag("Corvanta Cup");
  for (int n = 0; n < files; ++n) {
    Write(board.Inbound() / (tag + "-00150001006" + std::to_string(n % 10) + "0000-" +
                             std::to_string(n) + ".crl"),
          "junk " + std::to_string(n) + "\n");
  }
  Write(board.Inbound() / league::PacketFileName("Corvanta Cup", {21, 1, 200, 0}, 9),
        PacketOf(200, 101, 9));
}

int Sync(int files) {
  const Board board("21:1/100");
  FillInbound(board, files);
  const auto [baseline_seconds, baseline_kib] = InChild([&] {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(board.Inbound())) names.push_back(entry.path());
    for (const fs::path& name : names) {
      if (!ReadAtMost(name, league::kMaxPacketBytes)) std::exit(1);
      fs::remove(name);
    }
  });
  FillInbound(board, files);
  int taken = 0;
  const auto [sync_seconds, sync_kib] = InChild([&] {
    fake::FakeClock clock{36000.0, "12-10-2026"};
    taken = league::SyncLeague(board.root / "game", board.config, clock, 0).accepted;
    if (taken != 1) std::exit(2);
  });
  std::printf(
      "{\"files\": %d, \"sync_seconds\": %.4f, \"baseline_seconds\": %.4f, \"ratio\": %.3f, "
      "\"sync_peak_kib\": %ld, \"baseline_peak_kib\": %ld, \"memory_ratio\": %.3f, "
      "\"inbound_left\": %zu}\n",
      files + 1, sync_seconds, baseline_seconds, sync_seconds / baseline_seconds, sync_kib,
      baseline_kib, static_cast<double>(sync_kib) / static_cast<double>(baseline_kib),
      static_cast<std::size_t>(
          std::distance(fs::directory_iterator(board.Inbound()), fs::directory_iterator())));
  return sync_seconds > 0 && baseline_seconds > 0 ? 0 : 1;
}

int Hub(int packets) {
  const Board hub("21:1/1");
  const std::pair<int, unsigned char> senders[] = {{100, 1}, {200, 101}, {300, 151}};
  std::vector<std::pair<std::string, std::string>> arrivals;  // name, bytes
  for (int n = 0; n < packets; ++n) {
    const auto [node, seed] = senders[n % 3];
    const std::uint64_t sequence = 1000 + static_cast<std::uint64_t>(n);
    arrivals.emplace_back(league::PacketFileName("Corvanta Cup", {21, 1, node, 0}, sequence),
                          PacketOf(node, seed, sequence));
  }
  const fs::path copies = hub.root / "copies";
  fs::create_directories(copies);
  const auto [baseline_seconds, baseline_kib] = InChild([&] {
    for (const auto& [name, bytes] : arrivals) {
      Write(hub.Inbound() / name, bytes);
      const auto read = ReadAtMost(hub.Inbound() / name, league::kMaxPacketBytes);
      if (!read || !league::ReadPacket(*read, hub.config.members).packet) std::exit(1);
      for (const char* member : {"a", "b"}) {
        WriteFileAtomically(copies / (member + name), *read, name);
      }
      fs::remove(hub.Inbound() / name);
    }
  });
  const auto [hub_seconds, hub_kib] = InChild([&] {
    fake::FakeClock clock{36000.0, "12-10-2026"};
    for (const auto& [name, bytes] : arrivals) {
      Write(hub.Inbound() / name, bytes);
      if (league::SyncLeague(hub.root / "game", hub.config, clock, 0).accepted != 1) std::exit(2);
    }
  });
  std::size_t relayed = 0;
  for (const auto& entry : fs::recursive_directory_iterator(hub.root / "game/league/out")) {
    relayed += entry.is_regular_file();
  }
  std::printf(
      "{\"packets\": %d, \"packets_per_second\": %.1f, \"baseline_per_second\": %.1f, "
      "\"ratio\": %.3f, \"relayed\": %zu, \"hub_peak_kib\": %ld, \"baseline_peak_kib\": %ld}\n",
      packets, packets / hub_seconds, packets / baseline_seconds, baseline_seconds / hub_seconds,
      relayed, hub_kib, baseline_kib);
  return hub_seconds > 0 && relayed == 2u * static_cast<std::size_t>(packets) ? 0 : 1;
}

}  // namespace
}  // namespace corvreel

int main(int argc, char** argv) {
  corvreel::linux_platform::LinuxProcesses processes;  // as the door has them
  corvreel::UseProcesses(processes);
  const std::string what = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  if (what == "sync") return corvreel::Sync(count > 0 ? count : 10000);
  if (what == "hub") return corvreel::Hub(count > 0 ? count : 300);
  std::fprintf(stderr, "usage: bench_league sync [FILES] | hub [PACKETS]\n");
  return 2;
}
