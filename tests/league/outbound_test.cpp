// Handing packets to the mailer: where the outbound keeps a board's files, and what happens
// while the mailer holds a board's lock.
#include "league/outbound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/league_play.h"
#include "league/league_files.h"
#include "league/league_run.h"
#include "league_fixture.h"
#include "shared_dir.h"

namespace corvreel {
namespace {

using testing::LeagueTest;
using testing::ReadFile;

struct Place {
  league::FtnAddress to;
  int default_zone;
  const char* dir;  // below the outbound's parent folder
  const char* stem;
};

TEST(Outbound, EachAddressHasItsPlaceInTheOutbound) {
  // Worked by hand: net 1 is 0001, node 200 is 00c8, net 5020 is 139c, node 999 is 03e7.
  const Place places[] = {
      {{21, 1, 200, 0}, 21, "outb", "000100c8"},
      {{2, 5020, 999, 0}, 2, "outb", "139c03e7"},
      {{2, 5020, 999, 0}, 21, "outb.002", "139c03e7"},
      {{300, 1, 2, 0}, 21, "outb.12c", "00010002"},
      {{21, 1, 200, 5}, 21, "outb/000100c8.pnt", "00000005"},
      {{21, 65535, 65535, 65535}, 21, "outb/ffffffff.pnt", "0000ffff"},
  };
  for (const Place& place : places) {
    const league::OutboundPlace at =
        league::OutboundFor("/spool/outb", place.default_zone, place.to);
    EXPECT_EQ(at.dir, std::filesystem::path("/spool") / place.dir) << league::AddressText(place.to);
    EXPECT_EQ(at.stem, place.stem);
    EXPECT_EQ(at.Flo().filename(), std::string(place.stem) + ".flo");
    EXPECT_EQ(at.Bsy().filename(), std::string(place.stem) + ".bsy");
  }
}

TEST(Outbound, AddressesAreReadAsTheSysopWritesThem) {
  EXPECT_EQ(league::ParseAddress("21:1/100.7"), (league::FtnAddress{21, 1, 100, 7}));
  EXPECT_EQ(league::AddressText({2, 5020, 999, 0}), "2:5020/999");
  for (const char* wrong : {"", "21:1", "1/100", "0:1/2", "21:1/100.", "21:1/65536", "21:1/2@fido",
                            "21:-1/2", " 21:1/2", "21:1/2 "}) {
    EXPECT_FALSE(league::ParseAddress(wrong)) << wrong;
  }
}

// The lines of the other board's .flo.
std::string FloOfOther(const std::filesystem::path& outbound) {
  return ReadFile(outbound / "000100c8.flo");
}

TEST_F(LeagueTest, APacketWaitsWhileTheMailerHoldsTheLockAndGoesAtTheNextSend) {
  const league::LeagueConfig config = Config();
  const std::filesystem::path bsy = outbound / "000100c8.bsy";
  testing::WriteFile(bsy, "mailer\n");
  const std::vector<league::LocalRow> first = {{"LUCKY JANE", 25300, 212, "12-10-2026"}};

  const league::SendResult held = league::SendStandings(game, config, clock, "2026-12", first, 2);
  EXPECT_TRUE(held.sent);
  EXPECT_EQ(held.waiting, 1);
  EXPECT_EQ(clock.sleeps, 0) << "the door does not wait for the mailer";
  EXPECT_FALSE(std::filesystem::exists(outbound / "000100c8.flo"));
  EXPECT_EQ(ReadFile(bsy), "mailer\n") << "the mailer's lock is not touched";

  // The mailer lets go; nothing new has been played: the waiting packet goes at the next sync.
  std::filesystem::remove(bsy);
  EXPECT_EQ(league::SyncLeague(game, config, clock, 0).busy, false);
  const std::string listed = FloOfOther(outbound);
  ASSERT_EQ(listed.substr(0, 1), "^");
  const std::filesystem::path packet = listed.substr(1, listed.size() - 2);
  EXPECT_EQ(listed.back(), '\n');
  EXPECT_NE(ReadFile(packet).find("row 25300 212 LUCKY JANE\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bsy)) << "the door's own lock is gone again";
}

TEST_F(LeagueTest, ANewerPacketTakesThePlaceOfOneStillWaiting) {
  const league::LeagueConfig config = Config();
  testing::WriteFile(outbound / "000100c8.bsy", "");
  league::SendStandings(game, config, clock, "2026-12", {{"OLD", 100, 1, "12-10-2026"}}, 2);
  clock.Advance(1);
  league::SendStandings(game, config, clock, "2026-12", {{"NEW", 200, 2, "12-10-2026"}}, 2);
  std::filesystem::remove(outbound / "000100c8.bsy");
  league::SendStandings(game, config, clock, "2026-12", {{"NEWEST", 300, 3, "12-10-2026"}}, 2);

  // One line: the newest standings; the one that waited was replaced, not sent late.
  const std::string listed = FloOfOther(outbound);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
  EXPECT_NE(ReadFile(listed.substr(1, listed.size() - 2)).find("NEWEST"), std::string::npos);
}

TEST_F(LeagueTest, ALineIsAddedToWhatTheFloAlreadyListsOnALineOfItsOwn) {
  testing::WriteFile(outbound / "000100c8.flo", "^/var/spool/ftn/file.pkt");  // no line end
  league::SendStandings(game, Config(), clock, "2026-12", {}, 2);
  const std::string listed = FloOfOther(outbound);
  EXPECT_TRUE(listed.starts_with("^/var/spool/ftn/file.pkt\n^")) << listed;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2);
}

TEST_F(LeagueTest, SequenceNumbersOnlyGrowEvenWhenTheLeagueFolderIsLost) {
  // 10:00:00 on 12-10-2026 is 20261210100000; two sends in the same second follow it.
  EXPECT_EQ(league::NextSequence(0, clock), 20261210100000u);
  EXPECT_EQ(league::NextSequence(20261210100000u, clock), 20261210100001u);
  league::SendStandings(game, Config(), clock, "2026-12", {}, 2);
  league::SendStandings(game, Config(), clock, "2026-12", {}, 2);
  EXPECT_EQ(ReadFile(game / "league/SEQUENCE"), "20261210100001\n");
}

// Two syncs start (the mailer's exec line, one per session) while another node sends, holding
// the league: neither gives up on its packet. The node takes both before it lets go.
TEST_F(LeagueTest, SyncsThatFindTheLeagueHeldLeaveTheirPacketsToItsHolder) {
  // The sending node's clock: the syncs come while it holds the lock and looks at the date.
  struct Meanwhile : fake::FakeClock {
    using FakeClock::FakeClock;
    std::function<void()> syncs;
    std::string DateText() override {
      if (auto now = std::exchange(syncs, nullptr)) now();
      return FakeClock::DateText();
    }
  } sender{36000.0, "12-10-2026"};
  const league::LeagueConfig config = Config();
  bool handed = false;
  std::string said;
  sender.syncs = [&] {
    Arrive(league::SignedPacket(OtherPacket(9), other_seed), "0015000100c80000-9.crl");
    handed = league::SyncLeague(game, config, clock, 0).busy;
    Arrive(league::SignedPacket(OtherPacket(10, {{"LATE", 70000, 4}}), other_seed),
           "0015000100c80000-10.crl");
    std::ostringstream out, err;
    EXPECT_EQ(RunLeagueCommand(CommandLine::Action::kLeagueSync, game, clock, out, err), 0)
        << err.str();
    said = out.str();
  };
  ASSERT_TRUE(league::SendStandings(game, config, sender, "2026-12",
                                    {{"LUCKY JANE", 25300, 212, "12-10-2026"}}, 2)
                  .sent);

  EXPECT_TRUE(handed) << "the first sync found the lock held";
  EXPECT_NE(said.find("another node is at the league"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::is_empty(inbound)) << "every packet that came was taken";
  const std::vector<league::Packet> kept = league::KeptPackets(game, config, "2026-12");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].sequence, 10u);
  EXPECT_NE(ReadFile(game / "BLTL.").find("LATE"), std::string::npos);
}

// The node that holds the league fails at its own work after a sync left it the packet: the
// packet is taken all the same, and the failure goes on as the node's own.
TEST_F(LeagueTest, AHolderWhoseOwnWorkFailsStillTakesWhatASyncLeftIt) {
  const league::LeagueConfig config = Config();
  const auto fails_after_a_sync_came = [&]() -> league::Standings {
    Arrive(league::SignedPacket(OtherPacket(9), other_seed));
    EXPECT_TRUE(league::SyncLeague(game, config, clock, 0).busy);
    throw std::runtime_error("the player file could not be read");
  };
  EXPECT_THROW(league::SendStandings(game, config, clock, fails_after_a_sync_came, 2),
               std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_empty(inbound));
  EXPECT_EQ(league::KeptPackets(game, config, "2026-12").size(), 1u);
}

TEST_F(LeagueTest, AnotherNodeHoldingTheLeagueSendsNothingAndSaysSoAfterABoundedWait) {
  const auto held = league::LockLeague(game, clock, 0);
  ASSERT_TRUE(held);
  const double start = clock.Monotonic();
  const league::SendResult result = league::SendStandings(game, Config(), clock, "2026-12", {}, 2);
  EXPECT_FALSE(result.sent);
  EXPECT_GE(clock.Monotonic() - start, 2.0);
  EXPECT_LT(clock.Monotonic() - start, 2.1);
  EXPECT_NE(ReadFile(game / "LEAGUE.LOG").find("another node held the league's lock"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(outbound / "000100c8.flo"));
}

// A secret key whose public half is not this board's member line signs nothing: the send fails,
// nothing waits for the mailer, and LEAGUE.LOG says why; the command exits non-zero.
TEST_F(LeagueTest, AKeyThatIsNotTheBoardsOwnSendsNothing) {
  testing::WriteFile(game / "LEAGUE.KEY", league::HexText(other_seed) + "\n");
  const league::SendResult result = league::SendStandings(game, Config(), clock, "2026-12", {}, 2);
  EXPECT_FALSE(result.sent);
  EXPECT_NE(result.fault.find("not the key whose public half"), std::string::npos) << result.fault;

  std::ostringstream out, err;
  EXPECT_EQ(RunLeagueCommand(CommandLine::Action::kLeagueSend, game, clock, out, err), 1);
  EXPECT_NE(err.str().find("not the key whose public half"), std::string::npos) << err.str();
  EXPECT_EQ(testing::Count(ReadFile(game / "LEAGUE.LOG"), "not the key whose public half"), 2);
  EXPECT_TRUE(std::filesystem::is_empty(outbound));
  EXPECT_FALSE(std::filesystem::exists(game / "league/SEQUENCE"));
  EXPECT_FALSE(std::filesystem::exists(game / "league/pending"));
}

// The mailer holds a member's .bsy for a session's length, often a session running beside the
// one whose exec line started the command: the command tries again a few times, a few seconds
// in all, and hands the packet on once the .bsy is let go. One held for good is said and left.
TEST_F(LeagueTest, ACommandHandsOnAPacketOnceTheMailerLetsGoOfItsBsy) {
  struct ReleasingClock : fake::FakeClock {
    using FakeClock::FakeClock;
    std::filesystem::path held;
    void SleepUntil(double monotonic) override {
      FakeClock::SleepUntil(monotonic);
      std::filesystem::remove(held);
    }
  } releasing{36000.0, "12-10-2026"};
  releasing.held = outbound / "000100c8.bsy";
  const std::string alive = std::to_string(::getpid()) + "\n";
  testing::WriteFile(releasing.held, alive);
  std::ostringstream out, err;
  EXPECT_EQ(RunLeagueCommand(CommandLine::Action::kLeagueSend, game, releasing, out, err), 0)
      << err.str();
  EXPECT_EQ(out.str().find("busy"), std::string::npos) << out.str();
  EXPECT_NE(ReadFile(outbound / "000100c8.flo").find("league/out/"), std::string::npos);

  testing::WriteFile(releasing.held, alive);  // held for good this time
  const double start = clock.Monotonic();
  std::ostringstream held, held_err;
  EXPECT_EQ(RunLeagueCommand(CommandLine::Action::kLeagueSend, game, clock, held, held_err), 0);
  EXPECT_NE(held.str().find("1 members' mail was busy"), std::string::npos) << held.str();
  EXPECT_LE(clock.Monotonic() - start, 8.0) << "a held .bsy keeps a command a few seconds at most";
  std::filesystem::remove(releasing.held);
}

TEST_F(LeagueTest, WhatTheLeagueMakesTakesItsModeFromTheUmaskAndItsFoldersGroup) {
  const testing::SharedGroupDir shared_game(game);
  const testing::SharedGroupDir shared_outbound(outbound);
  testing::WriteFile(outbound / "000100c8.bsy", "1\n");  // held: the packet waits a while
  league::SendStandings(game, Config(), clock, "2026-12", {{"LUCKY JANE", 25300, 212, ""}}, 2);
  std::filesystem::remove(outbound / "000100c8.bsy");
  Arrive("junk");
  league::SyncLeague(game, Config(), clock, 0);
  ASSERT_TRUE(std::filesystem::exists(game / "league/bad"));
  ASSERT_TRUE(std::filesystem::exists(game / "league/out/0015000100c80000"));

  for (const char* file : {"BLTL.", "league.html", "LEAGUE.LOG"}) {
    EXPECT_EQ(shared_game.Fault(game / file), "");
  }
  EXPECT_EQ(shared_outbound.Fault(outbound / "000100c8.flo"), "");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game / "league")) {
    if (entry.is_directory()) {
      struct stat about {};
      ASSERT_EQ(::stat(entry.path().c_str(), &about), 0);
      EXPECT_EQ(about.st_mode & 07777, 02775u) << entry.path();
      EXPECT_EQ(about.st_gid, shared_game.group) << entry.path();
    } else {
      EXPECT_EQ(shared_game.Fault(entry.path()), "");
    }
  }
}

TEST_F(LeagueTest, AHeldLockIsToldOfAndOneLeftOverByADeadMailerIsRemoved) {
  struct Held {
    const char* what;
    std::string holder;  // what the .bsy says
    int minutes_old;
    const char* stale_line;  // busy-stale in LEAGUE.CFG, or empty
    bool removed;
    std::string logged;
  };
  // The machine's processes as the test sets them: the mailer's process 777 runs, 778 has ended.
  fake::FakeProcesses processes;
  processes.running = {processes.own_id, 777};
  const UsingProcesses using_them(processes);
  const std::string alive = "777";
  const std::string dead = "778";
  const Held cases[] = {
      {"a live mailer, for hours", alive + "\n", 300, "", false, "held by process " + alive},
      {"a dead mailer, two hours", dead + "\n", 120, "", true, "no living process holds it"},
      {"a dead mailer, ten minutes", dead + "\n", 10, "", false, "no living holder; taken as left"},
      {"a dead mailer, past the sysop's bound", " " + dead + "\n", 10, "busy-stale 5", true,
       "older than 5 minutes"},
      {"no process named, two hours", "", 120, "", true, "no living process holds it"},
  };
  for (const Held& held : cases) {
    SCOPED_TRACE(held.what);
    std::filesystem::remove_all(game / "league");
    std::filesystem::remove_all(outbound);
    std::filesystem::create_directories(outbound);
    std::filesystem::remove(game / "LEAGUE.LOG");
    const std::filesystem::path bsy = outbound / "000100c8.bsy";
    testing::WriteFile(bsy, held.holder);
    // Made that long before the clock's now (10:00 on 12-10-2026, as LEAGUE.LOG says it).
    const std::chrono::sys_seconds now{std::chrono::seconds(clock.WallSeconds())};
    std::filesystem::last_write_time(
        bsy, std::chrono::file_clock::from_sys(now - std::chrono::minutes(held.minutes_old)));
    const league::ConfigRead read =
        league::ParseLeagueConfig(ConfigText() + held.stale_line + "\n", game);
    ASSERT_TRUE(read.config) << read.fault;

    const league::SendResult sent =
        league::SendStandings(game, *read.config, clock, "2026-12", {}, 2);
    EXPECT_EQ(sent.waiting, held.removed ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists(bsy), !held.removed);
    EXPECT_EQ(std::filesystem::exists(outbound / "000100c8.flo"), held.removed);
    const std::string log = ReadFile(game / "LEAGUE.LOG");
    const std::string since = held.minutes_old == 300   ? "12-10-2026 05:00:00"
                              : held.minutes_old == 120 ? "12-10-2026 08:00:00"
                                                        : "12-10-2026 09:50:00";
    EXPECT_NE(
        log.find("the mailer's lock " + bsy.string() + " for 21:1/200 (there since " + since + ")"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find(held.logged), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace corvreel
