// The league in a whole visit: key L at the machine, the standings sent after the save, and a
// board without a league that behaves exactly as before.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/league_play.h"
#include "core/visit_fixture.h"
#include "league/league_run.h"
#include "league/standings.h"
#include "league_fixture.h"
#include "records/player_file.h"

namespace corvreel {
namespace {

using testing::Answer;
using testing::VisitRig;
namespace prompt = testing::prompt;

// The fake machine's day, 12-10-1994, and its player file of this month.
const std::string kPlayers =
    "12-01-1994\r\n"
    "JANE ROE,LUCKY JANE, 25300, 212, 0,12-08-1994,Y\r\n"
    "JOHN SMITH,SMITTY, 400, 35, 12,12-10-1994,N\r\n";

// John Smith's visit: the bank, then `at_machine`, then the quit.
void ReturningCaller(VisitRig& rig, const std::vector<Answer>& at_machine) {
  rig.Write("CORVREEL.CFG", testing::Config().Text());
  rig.Write("DOOR.SYS", testing::DoorSys("COM2:", "19200", "John Smith", "45", "GR"));
  rig.Write("Player.$$$", kPlayers);
  rig.person.Answers({{prompt::kSound, "\r"}, {prompt::kNews, "\r"}, {prompt::kBank, "250\r"}});
  rig.person.Answers(at_machine);
  rig.person.Answers({{prompt::kMenu, "Q"}, {prompt::kLastMonth, "N"}});
}

// Every file of a directory and its bytes, but the player file's backup.
std::map<std::string, std::string> Files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(dir).string()] = testing::ReadFile(entry.path());
    }
  }
  return files;
}

TEST(NoLeague, KeyLIsIgnoredLikeAnyUnknownKeyAndNothingNewIsWritten) {
  VisitRig plain("plain");
  ReturningCaller(plain, {{prompt::kMenu, "Z"}, {prompt::kMenu, "z"}});
  ASSERT_EQ(plain.Run(""), 0);
  VisitRig pressed("pressed");
  ReturningCaller(pressed, {{prompt::kMenu, "L"}, {prompt::kMenu, "l"}});
  ASSERT_EQ(pressed.Run(""), 0);

  EXPECT_EQ(pressed.Caller(), plain.Caller());
  EXPECT_EQ(pressed.Console(), plain.Console());
  EXPECT_EQ(Files(pressed.dir), Files(plain.dir));
}

struct LeagueVisit : testing::LeagueTest {
  VisitRig rig{"league-visit"};
  std::filesystem::path other_inbound = root / "other-inb";

  LeagueVisit() { testing::InstallLeague(rig.dir, "21:1/100", outbound, inbound); }

  // The other board's standings for the fake machine's month, in the inbound.
  void OtherBoardSent() {
    league::Packet packet = OtherPacket(3);
    packet.month = "1994-12";
    Arrive(league::SignedPacket(packet, other_seed));
  }
};

// Row k of a league board as the caller's screen gets it; worked out by hand from the widths:
// rank 4, alias 21, money 13, two blanks, board 13, spins 6.
std::string ShownRow(int row, const std::string& rank, const std::string& alias,
                     const std::string& money, const std::string& board, const std::string& spins) {
  return "\x1b[" + std::to_string(row) + ";10H\x1b[37m " + rank + " \x1b[33m" + alias + money +
         " " + board + spins;
}

TEST_F(LeagueVisit, KeyLShowsBothBoardsPlayersAndTheSaveSendsTheNewStandings) {
  OtherBoardSent();
  ReturningCaller(rig, {{prompt::kMenu, "L"}, {"\x1b[24;68H\x1b[1;33;40m<Enter>", "\r"}});
  ASSERT_EQ(rig.Run(""), 0);

  const std::string& caller = rig.Caller();
  EXPECT_NE(caller.find("\x1b[6;10H\x1b[1;37;40m    PLAYER                 TOTAL MONEY BOARD"
                        "            SPINS"),
            std::string::npos);
  // Before this visit's save only the other board's standings were kept.
  EXPECT_NE(caller.find(ShownRow(8, " 1", "BELLE                ", "       90,000",
                                 "Harbour        ", "     10")),
            std::string::npos);
  EXPECT_NE(caller.find(ShownRow(9, " 2", "BOBBY                ", "        5,000",
                                 "Harbour        ", "      3")),
            std::string::npos);
  EXPECT_NE(caller.find("LEAGUE STANDINGS: Corvanta Cup"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[18;10H\x1b[1;37;40mMonth 1994-12"), std::string::npos);

  // The save sent this board's top ten, and the bulletin now has both boards.
  const std::string listed = testing::ReadFile(outbound / "000100c8.flo");
  ASSERT_FALSE(listed.empty());
  const std::string bulletin = rig.Read("BLTL.");
  EXPECT_NE(bulletin.find(ShownRow(9, " 2", "LUCKY JANE           ", "       25,300",
                                   "Lighthouse     ", "    212")),
            std::string::npos);
  EXPECT_NE(bulletin.find(ShownRow(11, " 4", "SMITTY               ", "          400",
                                   "Lighthouse     ", "     35")),
            std::string::npos);
  const std::string page = rig.Read("scoreboard.html");
  EXPECT_NE(page.find("<td>LUCKY JANE</td><td class=\"num\">25,300</td><td>12-08-1994</td>"),
            std::string::npos)
      << page;
}

// Q, then the caller hangs up during the goodbye: the record was kept before it, once, with one
// packet of standings; the hang-up only ends the goodbye early, with the ordinary status.
TEST_F(LeagueVisit, AHangUpDuringTheGoodbyeSavesOnceAndSendsOnePacket) {
  ReturningCaller(rig, {});
  rig.machine.link.hang_up_at = "-Returni";
  EXPECT_EQ(rig.Run(""), 0);
  EXPECT_FALSE(rig.Has("Dorerror.dat"));
  const std::string listed = testing::ReadFile(outbound / "000100c8.flo");
  EXPECT_EQ(testing::Count(listed, "\n"), 1) << listed;
  EXPECT_NE(rig.Read("Player.$$$").find("JOHN SMITH,SMITTY, 400, 35, 12,12-10-1994,N"),
            std::string::npos)
      << rig.Read("Player.$$$");
}

// Two nodes: A saves, B saves after it and sends, A sends last. The packet under the higher
// sequence number must carry B's save, the later one, not A's table from before it.
TEST_F(LeagueVisit, TheLastPacketSentCarriesTheLastTableSavedWhicheverNodeSendsIt) {
  const league::LeagueConfig config =
      *league::ParseLeagueConfig(testing::LeagueConfigText("21:1/100", outbound, inbound), rig.dir)
           .config;
  const std::string saved_by_b =
      "12-01-1994\r\n"
      "JANE ROE,LUCKY JANE, 25300, 212, 0,12-08-1994,Y\r\n"
      "JOHN SMITH,SMITTY, 90400, 36, 13,12-10-1994,N\r\n";
  const auto visit_of = [&](const std::string& file) {
    auto visit = std::make_unique<Visit>(rig.door);
    visit->league = config;
    visit->players = ParsePlayerFile(file).table;
    SortRankOrder(visit->players);
    visit->s.PlayerFileDate = "12-01-1994";
    return visit;
  };
  const auto node_a = visit_of(kPlayers);  // its table as A saved it
  const auto node_b = visit_of(saved_by_b);
  rig.Write("Player.$$$", saved_by_b);  // B's save came after A's
  SendStandingsAfterSave(*node_b);
  SendStandingsAfterSave(*node_a);

  const std::vector<league::Packet> kept = league::KeptPackets(rig.dir, config, "1994-12");
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(kept[0].rows.size(), 2u);
  EXPECT_EQ(kept[0].rows[0].alias, "SMITTY");
  EXPECT_EQ(kept[0].rows[0].money, 90400);
  EXPECT_NE(rig.Read("BLTL.").find("90,400"), std::string::npos);
  EXPECT_NE(rig.Read("scoreboard.html").find("90,400"), std::string::npos);
}

}  // namespace
}  // namespace corvreel
