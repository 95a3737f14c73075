// A league run through a hub: members without a link of their own send to the hub only, and the
// hub relays each new packet, as it came, to every other member.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "league/inbound.h"
#include "league/league_run.h"
#include "league/outbound.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SeedOf;

// Three boards and the hub 21:1/1, each with the key of its seed.
struct Board {
  const char* address;
  unsigned char seed;
  const char* name;
  const char* flo;  // its .flo in an outbound of zone 21
};
const Board kHub{"21:1/1", 51, "League Hub", "00010001.flo"};
const Board kLighthouse{"21:1/100", 1, "Lighthouse", "00010064.flo"};
const Board kHarbour{"21:1/200", 101, "Harbour", "000100c8.flo"};
const Board kQuay{"21:1/300", 151, "Quay", "0001012c.flo"};

struct HubTest : ::testing::Test {
  fs::path root = testing::FreshDir("hub");
  fs::path game = root / "game", inbound = root / "inb", outbound = root / "outb";
  fake::FakeClock clock{36000.0, "12-10-2026"};

  HubTest() {
    for (const auto& dir : {game, inbound, outbound}) fs::create_directories(dir);
  }

  // The configuration of `self`, with `hub_line` as the league's hub line.
  league::LeagueConfig Config(const Board& self, const std::string& hub_line) const {
    std::string text = "league Corvanta Cup\naddress " + std::string(self.address) + "\noutbound " +
                       outbound.string() + "\ninbound " + inbound.string() +
                       "\nsecret LEAGUE.KEY\n" + hub_line + "\n";
    for (const Board* board : {&kHub, &kLighthouse, &kHarbour, &kQuay}) {
      text += "member " + std::string(board->address) + " " +
              league::HexText(league::PublicKeyOf(SeedOf(board->seed))) + " " + board->name + "\n";
    }
    const league::ConfigRead read = league::ParseLeagueConfig(text, game);
    EXPECT_EQ(read.fault, "");
    testing::WriteFile(game / "LEAGUE.KEY", league::HexText(SeedOf(self.seed)) + "\n");
    ::chmod((game / "LEAGUE.KEY").c_str(), 0600);
    return *read.config;
  }

  // A packet of `board` with one row, arrived in the inbound under its own name.
  std::string Arrive(const Board& board, std::uint64_t sequence) {
    league::Packet packet{"Corvanta Cup",
                          *league::ParseAddress(board.address),
                          "2026-12",
                          sequence,
                          {{board.name, 1000, 1}}};
    const std::string bytes = league::SignedPacket(packet, SeedOf(board.seed));
    testing::WriteFile(inbound / league::PacketFileName("Corvanta Cup", packet.board, sequence),
                       bytes);
    return bytes;
  }

  // The packets listed in a board's .flo, read back.
  std::vector<std::string> Listed(const Board& board) const {
    std::vector<std::string> packets;
    const fs::path flo = outbound / board.flo;
    if (!fs::exists(flo)) return packets;
    const std::string lines = ReadFile(flo);
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
      packets.push_back(ReadFile(lines.substr(at + 1, end - at - 1)));
    }
    return packets;
  }
};

TEST_F(HubTest, AMemberSendsToTheHubForTheMembersItHasNoLinkTo) {
  struct Route {
    const char* hub_line;
    std::vector<const Board*> listed, not_listed;
  };
  const Route routes[] = {
      {"hub 21:1/1", {&kHub}, {&kHarbour, &kQuay}},
      {"hub 21:1/1 21:1/300", {&kHub, &kHarbour}, {&kQuay}},
      {"", {&kHub, &kHarbour, &kQuay}, {}},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.hub_line);
    fs::remove_all(game / "league");
    fs::remove_all(outbound);
    league::SendStandings(game, Config(kLighthouse, route.hub_line), clock, "2026-12",
                          {{"LUCKY JANE", 25300, 212, "12-10-2026"}}, 2);
    for (const Board* board : route.listed) EXPECT_EQ(Listed(*board).size(), 1u) << board->name;
    for (const Board* board : route.not_listed) EXPECT_TRUE(Listed(*board).empty()) << board->name;
    clock.Advance(1);
  }
}

TEST_F(HubTest, TheHubRelaysEachNewPacketAsItCameToEveryOtherMemberOnce) {
  const league::LeagueConfig hub = Config(kHub, "hub 21:1/1");
  const std::string harbour_9 = Arrive(kHarbour, 9);
  ASSERT_EQ(league::SyncLeague(game, hub, clock, 0).accepted, 1);
  EXPECT_EQ(Listed(kLighthouse), std::vector<std::string>{harbour_9}) << "signature and all";
  EXPECT_EQ(Listed(kQuay), std::vector<std::string>{harbour_9});
  EXPECT_TRUE(Listed(kHarbour).empty()) << "never back to the board that sent it";

  // A duplicate, an older one and the hub's own packet come back: none goes on.
  Arrive(kHarbour, 9);
  Arrive(kHarbour, 8);
  Arrive(kHub, 3);
  const league::SyncResult again = league::SyncLeague(game, hub, clock, 0);
  EXPECT_EQ(again.accepted, 0);
  EXPECT_EQ(again.ignored, 3);
  EXPECT_NE(ReadFile(game / "LEAGUE.LOG").find("3 packets ignored"), std::string::npos);
  EXPECT_EQ(Listed(kLighthouse).size(), 1u);
  EXPECT_EQ(Listed(kQuay).size(), 1u);
}

TEST_F(HubTest, APacketWhoseRelayCouldNotBeQueuedIsKeptOnlyOnceItIs) {
  const league::LeagueConfig hub = Config(kHub, "hub 21:1/1");
  // Quay's place in league/pending is taken by a file: queueing for Quay fails once.
  const fs::path blocker = game / "league/pending/00150001012c0000";
  fs::create_directories(blocker.parent_path());
  testing::WriteFile(blocker, "");
  const std::string harbour_9 = Arrive(kHarbour, 9);
  try {
    league::SyncLeague(game, hub, clock, 0);
  } catch (const std::exception&) {
    // however the sync ends, the packet must not be lost
  }
  EXPECT_TRUE(league::KeptPackets(game, hub, "2026-12").empty()) << "kept before its relay";
  EXPECT_NE(ReadFile(game / "LEAGUE.LOG").find("1 packets left in the inbound for the next sync"),
            std::string::npos);
  fs::remove(blocker);

  const league::SyncResult next = league::SyncLeague(game, hub, clock, 0);
  EXPECT_EQ(next.accepted, 1);
  EXPECT_EQ(Listed(kLighthouse), std::vector<std::string>{harbour_9}) << "once";
  EXPECT_EQ(Listed(kQuay), std::vector<std::string>{harbour_9});
  EXPECT_EQ(league::KeptPackets(game, hub, "2026-12").size(), 1u);
}

TEST_F(HubTest, TheHubRelaysANextMonthsPacketWhenItComesAndNotAgainWhenItTakesIt) {
  const league::LeagueConfig hub = Config(kHub, "hub 21:1/1");
  league::Packet january{"Corvanta Cup",
                         *league::ParseAddress(kHarbour.address),
                         "2027-01",
                         4,
                         {{"NEWYEAR", 1200, 2}}};
  const std::string bytes = league::SignedPacket(january, SeedOf(kHarbour.seed));
  testing::WriteFile(inbound / league::PacketFileName("Corvanta Cup", january.board, 4), bytes);
  EXPECT_EQ(league::SyncLeague(game, hub, clock, 0).held, 1);
  EXPECT_EQ(Listed(kLighthouse), std::vector<std::string>{bytes}) << "members past midnight";
  EXPECT_EQ(Listed(kQuay), std::vector<std::string>{bytes});

  clock.SetDate("01-01-2027");
  EXPECT_EQ(league::SyncLeague(game, hub, clock, 0).accepted, 1);
  EXPECT_EQ(league::KeptPackets(game, hub, "2027-01").size(), 1u);
  EXPECT_EQ(Listed(kLighthouse).size(), 1u);
  EXPECT_EQ(Listed(kQuay).size(), 1u);
}

TEST_F(HubTest, WhileAMemberIsBusyOnlyANewerPacketOfTheSameBoardReplacesOneWaiting) {
  const league::LeagueConfig hub = Config(kHub, "hub 21:1/1");
  testing::WriteFile(outbound / "00010064.bsy", std::to_string(::getpid()) + "\n");
  Arrive(kHarbour, 10);
  const std::string quay_4 = Arrive(kQuay, 4);
  league::SyncLeague(game, hub, clock, 0);
  const std::string harbour_11 = Arrive(kHarbour, 11);
  league::SyncLeague(game, hub, clock, 0);
  fs::remove(outbound / "00010064.bsy");
  league::SyncLeague(game, hub, clock, 0);

  std::vector<std::string> listed = Listed(kLighthouse);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = {harbour_11, quay_4};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// The pages were written for what was kept; then a packet is kept whose hand-over to one member
// fails (its .flo cannot be written). Whatever fails after the keeping, the pages show what is
// kept, and stay so at the next sync that brings nothing new.
TEST_F(HubTest, AfterAHandOverThatFailedOnceThePagesShowWhatIsKept) {
  const league::LeagueConfig hub = Config(kHub, "hub 21:1/1");
  Arrive(kQuay, 4);
  ASSERT_EQ(league::SyncLeague(game, hub, clock, 0).accepted, 1);
  ASSERT_NE(ReadFile(game / "BLTL.").find("Quay"), std::string::npos);

  fs::create_directories(outbound / kQuay.flo);  // Quay's .flo cannot be written: fails once
  const std::string harbour_9 = Arrive(kHarbour, 9);
  try {
    league::SyncLeague(game, hub, clock, 0);
  } catch (const std::exception&) {
    // however the sync ends, the pages must show what it kept
  }
  fs::remove(outbound / kQuay.flo);
  const bool kept = league::KeptPackets(game, hub, "2026-12").size() == 2;
  league::SyncLeague(game, hub, clock, 0);
  EXPECT_TRUE(kept) << "kept once queued, whatever the mailer's folder does";
  EXPECT_NE(ReadFile(game / "BLTL.").find("Harbour"), std::string::npos)
      << ReadFile(game / "BLTL.");
  EXPECT_NE(ReadFile(game / "league.html").find("Harbour"), std::string::npos);
  EXPECT_EQ(Listed(kQuay), std::vector<std::string>{harbour_9}) << "sent once it can be";
  EXPECT_NE(ReadFile(game / "LEAGUE.LOG").find("could not be listed in the outbound"),
            std::string::npos);
}

// Many packets in one sync: each relayed packet is one file that every member's .flo lists under
// a name of its own, so the mailer's removing it after sending to one member leaves it whole
// for the others.
TEST_F(HubTest, AMemberSentItsCopiesLeavesTheOtherMembersCopiesWhole) {
  const league::LeagueConfig hub = Config(kHub, "hub 21:1/1");
  const std::string harbour_9 = Arrive(kHarbour, 9);
  const std::string quay_4 = Arrive(kQuay, 4);
  ASSERT_EQ(league::SyncLeague(game, hub, clock, 0).accepted, 2);
  // The mailer sent Lighthouse's and deleted them ("^").
  const std::string lines = ReadFile(outbound / kLighthouse.flo);
  EXPECT_EQ(testing::Count(lines, "\n"), 2) << lines;
  for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
    fs::remove(lines.substr(at + 1, end - at - 1));
  }
  EXPECT_EQ(Listed(kQuay), std::vector<std::string>{harbour_9});
  EXPECT_EQ(Listed(kHarbour), std::vector<std::string>{quay_4});
  EXPECT_EQ(league::KeptPackets(game, hub, "2026-12").size(), 2u);
}

}  // namespace
}  // namespace corvreel
