// Two member boards of one league on the fake machine's clock: their keys (made from fixed
// seeds), this board's configuration, and its game, inbound and outbound folders.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "league/league_config.h"
#include "league/packet.h"
#include "league/signing.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/linux_processes.h"

namespace corvreel::testing {

inline league::SecretSeed SeedOf(unsigned char first) {
  league::SecretSeed seed;
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(first + i);
  return seed;
}

// The league's two members: 21:1/100 "Lighthouse" with the key of seed 1, 21:1/200 "Harbour"
// with the key of seed 101.
inline std::string LeagueConfigText(const std::string& address,
                                    const std::filesystem::path& outbound,
                                    const std::filesystem::path& inbound) {
  return "# the test league\n"
         "league Corvanta Cup\n"
         "address " +
         address +
         "\n"
         "outbound " +
         outbound.string() +
         "\n"
         "inbound " +
         inbound.string() +
         "\n"
         "secret LEAGUE.KEY\n"
         "member 21:1/100 " +
         league::HexText(league::PublicKeyOf(SeedOf(1))) +
         " Lighthouse\n"
         "member 21:1/200 " +
         league::HexText(league::PublicKeyOf(SeedOf(101))) + " Harbour\n";
}

// A game directory that plays in the league as the board at `address`.
inline void InstallLeague(const std::filesystem::path& game, const std::string& address,
                          const std::filesystem::path& outbound,
                          const std::filesystem::path& inbound) {
  WriteFile(game / "LEAGUE.KEY", league::HexText(SeedOf(address == "21:1/100" ? 1 : 101)) + "\n");
  ::chmod((game / "LEAGUE.KEY").c_str(), 0600);
  WriteFile(game / "LEAGUE.CFG", LeagueConfigText(address, outbound, inbound));
}

// The league's tests use this machine's processes, as the door does: the mailer's lock files
// they make name real processes. A test may put in a fake for a while (UsingProcesses).
inline linux_platform::LinuxProcesses& MachineProcesses() {
  static linux_platform::LinuxProcesses processes;
  return processes;
}
inline const bool kMachineProcessesInstalled = (UseProcesses(MachineProcesses()), true);

struct LeagueTest : ::testing::Test {
  std::filesystem::path root = FreshDir("league");
  std::filesystem::path game = root / "game";
  std::filesystem::path inbound = root / "inb";
  std::filesystem::path outbound = root / "outb";
  fake::FakeClock clock{36000.0, "12-10-2026"};
  league::SecretSeed own_seed = SeedOf(1);      // this board, 21:1/100 "Lighthouse"
  league::SecretSeed other_seed = SeedOf(101);  // the other member, 21:1/200 "Harbour"
  league::SecretSeed stranger_seed = SeedOf(201);

  LeagueTest() {
    for (const auto& dir : {game, inbound, outbound}) std::filesystem::create_directories(dir);
    InstallLeague(game, "21:1/100", outbound, inbound);
  }

  std::string ConfigText() const { return LeagueConfigText("21:1/100", outbound, inbound); }

  league::LeagueConfig Config() const {
    const league::ConfigRead read = league::ParseLeagueConfig(ConfigText(), game);
    EXPECT_EQ(read.fault, "");
    return *read.config;
  }

  // A packet of the other board for December 2026.
  static league::Packet OtherPacket(std::uint64_t sequence,
                                    std::vector<league::StandingRow> rows = {{"BELLE", 90000, 10},
                                                                             {"BOBBY", 5000, 3}}) {
    return {"Corvanta Cup", {21, 1, 200, 0}, "2026-12", sequence, std::move(rows)};
  }

  // Puts a packet into the inbound under a name of this league.
  void Arrive(const std::string& bytes, const std::string& name = "0015000100c80000-1.crl") {
    WriteFile(inbound / (league::LeagueTag("Corvanta Cup") + "-" + name), bytes);
  }
};

}  // namespace corvreel::testing
