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
//   bench_league boards [BOARDS] one sync of a hub that finds one packet from each of BOARDS (50)
//                                members in its inbound, beside one sync of a member that finds
//                                the same packets relayed: seconds, flushes (fsync calls), the
//                                packet files written and listed, peak memory
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fsync_count.h"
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

// Byte i of the seed is first + i, wrapping modulo 256, so seeds 51, 1, 101 and 151 start at
// different bytes and give four different keys.
league::SecretSeed SeedOf(unsigned char first) {
  league::SecretSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(first + i);
  return seed;
}

// Overwrites any file of that name; the temporary stream is flushed and closed at the end of the
// statement, and write errors are not looked at.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A board of a league of four, 21:1/1 the hub, in a fresh folder: its config.
struct Board {
  fs::path root;
  league::LeagueConfig config;

  // mkdtemp fills in the XXXXXX of `pattern` in place, which is why it gets the string's own
  // writable buffer.
  explicit Board(const std::string& address) {
    std::string pattern = (fs::temp_directory_path() / "corvreel-bench-league-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    for (const char* dir : {"game", "inb", "outb"}) fs::create_directories(root / dir);
    std::string text = "league Corvanta Cup\naddress " + address + "\noutbound " +
                       (root / "outb").string() + "\ninbound " + (root / "inb").string() +
                       "\nsecret LEAGUE.KEY\nhub 21:1/1\n";
    // Node and seed go together: a packet from a member must be signed with the seed paired with
    // it here, or its signature won't match the public key in the config.
    const std::pair<const char*, unsigned char> members[] = {
        {"21:1/1", 51}, {"21:1/100", 1}, {"21:1/200", 101}, {"21:1/300", 151}};
    for (const auto& [member, seed] : members) {
      text += "member " + std::string(member) + " " +
              league::HexText(league::PublicKeyOf(SeedOf(seed))) + " Board " + member + "\n";
    }
    config = *league::ParseLeagueConfig(text, root / "game").config;
  }
  // Removes the whole folder, the game state written by the syncs included.
  ~Board() { fs::remove_all(root); }
  fs::path Inbound() const { return root / "inb"; }
};

// `seed` must be that of `node` in Board's member table (100 with 1, 200 with 101, 300 with 151).
std::string PacketOf(int node, unsigned char seed, std::uint64_t sequence) {
  league::Packet packet{"Corvanta Cup",
                        {21, 1, node, 0},
                        "2026-12",
                        sequence,
                        {{"LUCKY JANE", 25300, 212}, {"SMITTY", 400, 35}}};
  return league::SignedPacket(packet, SeedOf(seed));
}

// Runs `work` in a child process: its wall seconds, its peak resident memory in KiB and the
// flushes it made.
struct Run {
  // Stays -1 when the child never reports, which the callers' return checks take as a failed run.
  double seconds = -1;
  long peak_kib = 0;
  long flushes = 0;
};
// The child zeroes the shared counter so that only the fsync calls of `work` are counted, times
// it, and sends both numbers back as two doubles through the pipe. It leaves by _exit, so none of
// its copies of the caller's objects are destroyed and nothing the parent has buffered is written
// twice.
Run InChildCounted(const std::function<void()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) std::exit(1);
  const pid_t child = ::fork();
  if (child == 0) {
    flushes = 0;
    const auto start = std::chrono::steady_clock::now();
    work();
    const double report[2] = {Seconds(std::chrono::steady_clock::now() - start).count(),
                              static_cast<double>(flushes)};
    if (::write(pipe_fds[1], report, sizeof report) != sizeof report) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  // A child that left early (work calling std::exit) writes nothing, the read gets 0 bytes and the
  // seconds stay -1.
  double report[2] = {-1, 0};
  if (::read(pipe_fds[0], report, sizeof report) != sizeof report) report[0] = -1;
  ::close(pipe_fds[0]);
  int status = 0;
  // wait4 reaps the child and fills in its resource use; ru_maxrss is the child's own peak, which
  // Linux gives in KiB.
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {report[0], usage.ru_maxrss, static_cast<long>(report[1])};
}

// Timing and peak memory alone, for the runs whose flushes aren't reported.
std::pair<double, long> InChild(const std::function<void()>& work) {
  const Run run = InChildCounted(work);
  return {run.seconds, run.peak_kib};
}

// Writes `files` junk files whose names vary with n % 10 and n, so no two clash, and then one real
// packet from 21:1/200, sequence 9, signed with its seed 101: the only file a sync should accept.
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

// The baseline lists, reads and deletes every inbound file, so the inbound is filled a second time
// before the sync is timed on the same set.
int Sync(int files) {
  const Board board("21:1/100");
  FillInbound(board, files);
  const auto [baseline_seconds, baseline_kib] = InChild([&] {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(board.Inbound())) names.push_back(entry.path());
    for (const fs::path& name : names) {
      // A file that can't be read ends the child with status 1, leaving the baseline seconds at
      // -1.
      if (!ReadAtMost(name, league::kMaxPacketBytes)) std::exit(1);
      fs::remove(name);
    }
  });
  FillInbound(board, files);
  int taken = 0;
  const auto [sync_seconds, sync_kib] = InChild([&] {
    // A fixed clock, so that every run syncs at the same time and date.
    fake::FakeClock clock{36000.0, "12-10-2026"};
    // The check is made in the child; any count but 1 exits with 2, and the sync seconds come back
    // as -1.
    taken = league::SyncLeague(board.root / "game", board.config, clock, 0).accepted;
    if (taken != 1) std::exit(2);
  });
  // "files" counts the junk files and the one real packet; "inbound_left" counts what the sync
  // left in the inbound.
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

// Packets go round the three non-hub members in turn, with sequences 1000, 1001, … so that no two
// arrivals share a name.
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
  // The baseline does by hand, per packet, roughly what the hub must: write it, read it back,
  // verify it against the members, and write one copy for each of the two other members with
  // WriteFileAtomically.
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
  // One packet and then one sync, as many times as there are packets; a sync that accepts anything
  // but exactly one ends the child.
  const auto [hub_seconds, hub_kib] = InChild([&] {
    fake::FakeClock clock{36000.0, "12-10-2026"};
    for (const auto& [name, bytes] : arrivals) {
      Write(hub.Inbound() / name, bytes);
      if (league::SyncLeague(hub.root / "game", hub.config, clock, 0).accepted != 1) std::exit(2);
    }
  });
  // Each packet from one member is expected to be relayed to the two others, so 300 packets should
  // leave 600 files here.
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

// A league of `boards` members and the hub 21:1/1: each member 21:1/(1000 + n) with a seed of
// its own.
league::SecretSeed MemberSeed(int n) {
  // Starts from the bytes 7, 8, 9, … and puts n in the first two bytes, low byte first: n = 300
  // gives 44 and 1. Every n below 65536 gets a seed of its own.
  league::SecretSeed seed = SeedOf(7);
  seed[0] = static_cast<unsigned char>(n & 0xff);
  seed[1] = static_cast<unsigned char>(n >> 8);
  return seed;
}

struct BigBoard {
  fs::path root;
  league::LeagueConfig config;

  BigBoard(const std::string& address, int boards) {
    std::string pattern = (fs::temp_directory_path() / "corvreel-bench-league-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    for (const char* dir : {"game", "inb", "outb"}) fs::create_directories(root / dir);
    std::string text = "league Corvanta Cup\naddress " + address + "\noutbound " +
                       (root / "outb").string() + "\ninbound " + (root / "inb").string() +
                       "\nsecret LEAGUE.KEY\nhub 21:1/1\n";
    // n = 0 is the hub 21:1/1; n = 1 to `boards` are 21:1/1001 and up, each listed with the key of
    // MemberSeed(n).
    for (int n = 0; n <= boards; ++n) {
      const std::string member = n == 0 ? "21:1/1" : "21:1/" + std::to_string(1000 + n);
      text += "member " + member + " " + league::HexText(league::PublicKeyOf(MemberSeed(n))) +
              " Board " + std::to_string(n) + "\n";
    }
    const league::ConfigRead read = league::ParseLeagueConfig(text, root / "game");
    if (!read.config) {
      std::fprintf(stderr, "%s\n", read.fault.c_str());
      std::exit(1);
    }
    config = *read.config;
  }
  ~BigBoard() { fs::remove_all(root); }
};

// The money 25300 + n differs from board to board, so each board's packet has its own content.
std::string BigPacket(int n, std::uint64_t sequence) {
  league::Packet packet{"Corvanta Cup",
                        {21, 1, 1000 + n, 0},
                        "2026-12",
                        sequence,
                        {{"LUCKY JANE", 25300 + n, 212}, {"SMITTY", 400, 35}}};
  return league::SignedPacket(packet, MemberSeed(n));
}

// Files under `folder` and how many distinct files (inodes) they are.
std::pair<std::size_t, std::size_t> FilesUnder(const fs::path& folder) {
  std::size_t names = 0;
  std::vector<std::uintmax_t> inodes;
  std::error_code error;
  // Through the error code, a folder that isn't there counts as empty and throws nothing; a file
  // that stat fails on is counted by name but not by inode.
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    ++names;
    struct stat about {};
    if (::stat(entry.path().c_str(), &about) == 0) inodes.push_back(about.st_ino);
  }
  std::sort(inodes.begin(), inodes.end());
  // Sorting and std::unique count each inode once, so hard links to the same packet count as a
  // single file.
  return {names,
          static_cast<std::size_t>(std::unique(inodes.begin(), inodes.end()) - inodes.begin())};
}

int Boards(int boards) {
  const BigBoard hub("21:1/1", boards);
  const BigBoard member("21:1/1001", boards);
  // The keys are written first and then limited to mode 0600.
  Write(hub.root / "game/LEAGUE.KEY", league::HexText(MemberSeed(0)) + "\n");
  Write(member.root / "game/LEAGUE.KEY", league::HexText(MemberSeed(1)) + "\n");
  ::chmod((hub.root / "game/LEAGUE.KEY").c_str(), 0600);
  ::chmod((member.root / "game/LEAGUE.KEY").c_str(), 0600);
  std::size_t bytes = 0;
  // The hub gets one packet from every member; 21:1/1001 gets all but its own, so it should accept
  // boards - 1 and the hub `boards`.
  for (int n = 1; n <= boards; ++n) {
    const std::string packet = BigPacket(n, 100);
    const std::string name = league::PacketFileName("Corvanta Cup", {21, 1, 1000 + n, 0}, 100);
    Write(hub.root / "inb" / name, packet);
    if (n != 1) Write(member.root / "inb" / name, packet);
    bytes += packet.size();
  }
  const Run at_member = InChildCounted([&] {
    fake::FakeClock clock{36000.0, "12-10-2026"};
    if (league::SyncLeague(member.root / "game", member.config, clock, 0).accepted != boards - 1)
      std::exit(2);
  });
  const Run at_hub = InChildCounted([&] {
    fake::FakeClock clock{36000.0, "12-10-2026"};
    if (league::SyncLeague(hub.root / "game", hub.config, clock, 0).accepted != boards)
      std::exit(2);
  });
  // `listed` counts names and `files` distinct inodes under the hub's league out folder.
  const auto [listed, files] = FilesUnder(hub.root / "game/league/out");
  std::size_t flo_lines = 0;
  // Each .flo line lists one file to send, so the lines count the sends the hub queued.
  for (const auto& entry : fs::directory_iterator(hub.root / "outb")) {
    if (entry.path().extension() == ".flo") {
      std::ifstream flo(entry.path());
      for (std::string line; std::getline(flo, line);) ++flo_lines;
    }
  }
  // The flushes ratio divides by the member's flushes, one reason `boards` must be at least 2 (see
  // main).
  std::printf(
      "{\"boards\": %d, \"packet_bytes\": %zu, \"hub_seconds\": %.4f, \"hub_flushes\": %ld, "
      "\"hub_flushes_per_board\": %.2f, \"hub_packet_files\": %zu, \"hub_names_listed\": %zu, "
      "\"flo_lines\": %zu, \"hub_peak_kib\": %ld, \"member_seconds\": %.4f, "
      "\"member_flushes\": %ld, \"member_peak_kib\": %ld, \"seconds_ratio\": %.2f, "
      "\"flushes_ratio\": %.2f}\n",
      boards, bytes, at_hub.seconds, at_hub.flushes, static_cast<double>(at_hub.flushes) / boards,
      files, listed, flo_lines, at_hub.peak_kib, at_member.seconds, at_member.flushes,
      at_member.peak_kib, at_hub.seconds / at_member.seconds,
      static_cast<double>(at_hub.flushes) / static_cast<double>(at_member.flushes));
  // Every one of the `boards` packets should be queued once for each of the other boards - 1
  // members: 50 boards, 2450 lines.
  return at_hub.seconds > 0 && at_member.seconds > 0 &&
                 flo_lines == static_cast<std::size_t>(boards) * (boards - 1)
             ? 0
             : 1;
}

}  // namespace
}  // namespace corvreel

int main(int argc, char** argv) {
  // Lives in main, and so outlives every run that uses it.
  corvreel::linux_platform::LinuxProcesses processes;  // as the door has them
  corvreel::UseProcesses(processes);
  const std::string what = argc > 1 ? argv[1] : "";
  // A missing, unreadable or too small count falls back to the defaults below; for boards it must
  // be at least 2.
  const int count = argc > 2 ? std::atoi(argv[2]) : 0;
  if (what == "sync") return corvreel::Sync(count > 0 ? count : 10000);
  if (what == "hub") return corvreel::Hub(count > 0 ? count : 300);
  if (what == "boards") return corvreel::Boards(count > 1 ? count : 50);
  std::fprintf(stderr, "usage: bench_league sync [FILES] | hub [PACKETS] | boards [BOARDS]\n");
  return 2;
}
