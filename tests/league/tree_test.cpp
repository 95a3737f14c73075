// A league through a tree of hubs: a top hub, two regional hubs under it, and two boards under
// each, every one of them with its own folders; the mailer carried by hand, each listed file
// moved from the sender's outbound to the addressee's inbound, as binkd does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "league/league_run.h"
#include "league/standings.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::SeedOf;

// Each row of kTree is one board; CarryMail checks every list a board queues against that board's
// links, so a copy queued for a board it has no node line for fails the test.
struct Node {
  std::string address;
  std::string lines;               // its hub and route lines
  std::vector<std::string> links;  // the boards its mailer has a node line for
};
// Row 0 is the top hub. Rows 1 and 2 are regional hubs for nets 2 and 3, each sending net 1 and
// the other net through the top hub. The last four rows are boards that name only their regional
// hub and have no route lines.
const Node kTree[] = {
    {"21:1/1", "hub 21:1/1\nroute 21:2/1 21:2/*\nroute 21:3/1 21:3/*\n", {"21:2/1", "21:3/1"}},
    {"21:2/1", "hub 21:2/1\nroute 21:1/1 21:1/* 21:3/*\n", {"21:1/1", "21:2/100", "21:2/200"}},
    {"21:3/1", "hub 21:3/1\nroute 21:1/1 21:1/* 21:2/*\n", {"21:1/1", "21:3/100", "21:3/200"}},
    {"21:2/100", "hub 21:2/1\n", {"21:2/1"}},
    {"21:2/200", "hub 21:2/1\n", {"21:2/1"}},
    {"21:3/100", "hub 21:3/1\n", {"21:3/1"}},
    {"21:3/200", "hub 21:3/1\n", {"21:3/1"}},
};
constexpr std::size_t kBoards = std::size(kTree);

// Board n lives under root/n, and configs[n] matches kTree[n]. All boards share one clock and so
// one month.
struct TreeTest : ::testing::Test {
  fs::path root = testing::FreshDir("tree");
  fake::FakeClock clock{36000.0, "12-10-2026"};
  std::vector<league::LeagueConfig> configs;

  fs::path Game(std::size_t n) const { return root / std::to_string(n) / "game"; }

  // The member lines are built once and given to every board, so each board knows every key. Board
  // n's key comes from seed 10 * n, the same seed written into its LEAGUE.KEY, so its packets
  // verify against its own member line.
  TreeTest() {
    std::string members;
    for (std::size_t n = 0; n < kBoards; ++n) {
      members += "member " + std::string(kTree[n].address) + " " +
                 league::HexText(league::PublicKeyOf(SeedOf(static_cast<unsigned char>(10 * n)))) +
                 " Board " + std::to_string(n) + "\n";
    }
    for (std::size_t n = 0; n < kBoards; ++n) {
      const fs::path base = root / std::to_string(n);
      for (const char* dir : {"game", "inb", "outb"}) fs::create_directories(base / dir);
      // Each config points at the board's own inb and outb, and it is parsed against the board's
      // game folder, where the key file is written.
      const std::string text = "league Corvanta Cup\naddress " + kTree[n].address + "\noutbound " +
                               (base / "outb").string() + "\ninbound " + (base / "inb").string() +
                               "\nsecret LEAGUE.KEY\n" + kTree[n].lines + members;
      const league::ConfigRead read = league::ParseLeagueConfig(text, base / "game");
      EXPECT_EQ(read.fault, "") << kTree[n].address;
      configs.push_back(*read.config);
      testing::WriteFile(base / "game/LEAGUE.KEY",
                         league::HexText(SeedOf(static_cast<unsigned char>(10 * n))) + "\n");
      ::chmod((base / "game/LEAGUE.KEY").c_str(), 0600);
    }
  }

  // The mailer's round: every listed file of every board goes to its addressee's inbound. Only
  // boards with a node line for each other are ever addressed. Returns the files carried.
  int CarryMail(std::map<std::string, int>& received) {
    int carried = 0;
    for (std::size_t from = 0; from < kBoards; ++from) {
      for (std::size_t to = 0; to < kBoards; ++to) {
        // Each ordered pair of boards is tried, even a board to itself. Only pairs with a list
        // file in the sender's outbound are carried.
        const auto place = league::OutboundFor(root / std::to_string(from) / "outb", 21,
                                               *league::ParseAddress(kTree[to].address));
        if (!fs::exists(place.Flo())) continue;
        const auto& links = kTree[from].links;
        EXPECT_NE(std::find(links.begin(), links.end(), kTree[to].address), links.end())
            << kTree[from].address << " queued for " << kTree[to].address << ", no neighbour";
        const std::string lines = ReadFile(place.Flo());
        // Only lines ending in '\n' are read. The first character of each line is a prefix to the
        // path and is dropped.
        for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos;
             at = end + 1) {
          const fs::path file = lines.substr(at + 1, end - at - 1);
          // The file keeps its name in the addressee's inbound and leaves the sender's outbound,
          // as a finished transfer would. The count under "address filename" then shows any file
          // that reaches the same board twice.
          fs::copy_file(file, root / std::to_string(to) / "inb" / file.filename());
          fs::remove(file);
          ++received[kTree[to].address + " " + file.filename().string()];
          ++carried;
        }
        fs::remove(place.Flo());
      }
    }
    return carried;
  }
};

// Every board sends one standings packet. Then each round carries the mail and lets every board
// sync, which may queue forwarded copies. Rounds go on until a carry moves nothing.
TEST_F(TreeTest, EveryPacketReachesEveryBoardOnceThroughTheTreeAndNoCopyIsQueuedForNoNeighbour) {
  for (std::size_t n = 0; n < kBoards; ++n) {
    ASSERT_TRUE(
        league::SendStandings(
            Game(n), configs[n], clock, "2026-12",
            {{"PLAYER " + std::to_string(n), 1000 + 100 * static_cast<int>(n), 5, "12-10-2026"}}, 0)
            .sent);
  }
  std::map<std::string, int> received;
  int hops = 0;
  while (CarryMail(received) > 0) {
    ++hops;
    // The cap stops the test if forwarding loops and the mail never settles.
    ASSERT_LE(hops, 10) << "the mail never settles";
    for (std::size_t n = 0; n < kBoards; ++n) league::SyncLeague(Game(n), configs[n], clock, 0);
  }
  // The longest path is board to region, region to top, top to the other region, and that region
  // to its boards: four rounds that carry something.
  EXPECT_EQ(hops, 4) << "board, region, top, region, board";
  for (const auto& [what, times] : received) EXPECT_EQ(times, 1) << what << " arrived again";
  // That is 7 × 6 = 42 arrivals. Each board then keeps all 7 packets, its own included.
  EXPECT_EQ(received.size(), kBoards * (kBoards - 1)) << "each board got each other's once";
  for (std::size_t n = 0; n < kBoards; ++n) {
    EXPECT_EQ(league::KeptPackets(Game(n), configs[n], "2026-12").size(), kBoards)
        << kTree[n].address;
    EXPECT_TRUE(fs::is_empty(root / std::to_string(n) / "inb")) << kTree[n].address;
  }
}

TEST_F(TreeTest, ARouteThatWouldLoopIsRefused) {
  struct Wrong {
    std::string lines;
    const char* fault;
  };
  const Wrong cases[] = {
      {"route 21:2/1 21:2/*\n", "a route through this board itself loops"},
      {"route 21:1/1 21:2/*\n", "the route through 21:1/1 covers this board: it loops"},
      {"route 21:1/1 21:3/*\nroute 21:3/1 21:3/100\n",
       "the member 21:3/100 is reached through two neighbours"},
      {"route 21:9/1 21:3/*\n", "the route's neighbour 21:9/1 is not a member"},
  };
  // Every member has the same key because only the route checks are tested. Each wrong case is
  // added alone to this otherwise valid text for 21:2/1.
  std::string text = "league Corvanta Cup\naddress 21:2/1\noutbound o\ninbound i\nsecret k\n";
  for (std::size_t n = 0; n < kBoards; ++n) {
    text += "member " + std::string(kTree[n].address) + " " +
            league::HexText(league::PublicKeyOf(SeedOf(1))) + " B\n";
  }
  for (const Wrong& wrong : cases) {
    const league::ConfigRead read = league::ParseLeagueConfig(text + wrong.lines, Game(0));
    EXPECT_FALSE(read.config) << wrong.fault;
    // The match is on the start of the fault, so the message may go on with more detail.
    EXPECT_TRUE(read.fault.starts_with(wrong.fault)) << read.fault;
  }
}

}  // namespace
}  // namespace corvreel
