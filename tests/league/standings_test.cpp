// What a board keeps of the league while its member list changes and its month turns, and every
// view of it agreeing: key L, BLTL. and league.html.
#include "league/standings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "league/league_run.h"
#include "league/league_screen.h"
#include "league_fixture.h"

namespace corvreel {
namespace {

using testing::ReadFile;

// The league rows of a screen or of BLTL. (rows 8 to 17 from column 10), each to its line's end.
std::vector<std::string> ScreenRows(const std::string& screen) {
  std::vector<std::string> rows;
  for (int row = 8; row <= 17; ++row) {
    const std::size_t at = screen.find("\x1b[" + std::to_string(row) + ";10H\x1b[37m");
    if (at == std::string::npos) break;
    rows.push_back(screen.substr(at, screen.find('\r', at) - at));
  }
  return rows;
}

// The rows of this month's table of league.html, which comes before last month's.
std::vector<std::string> PageRows(const std::string& page) {
  std::vector<std::string> rows;
  const std::size_t end = std::min(page.find("</table>"), page.find("<h2>"));
  for (std::size_t at = page.find("<tr><td"); at < end; at = page.find("<tr><td", at + 1)) {
    rows.push_back(page.substr(at, page.find("</tr>", at) + 5 - at));
  }
  return rows;
}

// A row as key L and BLTL. show it, worked out from the widths by hand: rank 4, alias 21, money
// 13, a blank, board 15, spins 7.
std::string ScreenRow(int row, const std::string& rank, const std::string& alias,
                      const std::string& money, const std::string& board,
                      const std::string& spins) {
  return "\x1b[" + std::to_string(row) + ";10H\x1b[37m " + rank + " \x1b[33m" + alias + money +
         " " + board + spins;
}

std::string PageRow(const std::string& rank, const std::string& alias, const std::string& money,
                    const std::string& board, const std::string& spins) {
  return "<tr><td class=\"rank\">" + rank + "</td><td>" + alias + "</td><td class=\"num\">" +
         money + "</td><td>" + board + "</td><td class=\"num\">" + spins + "</td></tr>";
}

// A board of the league with a caller at key L.
struct LeagueViews : testing::LeagueTest {
  fake::FakeMachine machine;
  SessionState state;
  Door door{state, machine.Remote(), game};

  LeagueViews() {
    state.CommPort = "COM2:";
    state.MinutesAllowed = 60;
    machine.clock.SetDate("12-10-2026");
  }

  // The configuration with Harbour's member line replaced by `line` (none when empty).
  league::LeagueConfig WithHarbourLine(const std::string& line) const {
    std::string text = ConfigText();
    const std::size_t at = text.find("member 21:1/200");
    text.replace(at, text.find('\n', at) + 1 - at, line.empty() ? "" : line + "\n");
    const league::ConfigRead read = league::ParseLeagueConfig(text, game);
    EXPECT_EQ(read.fault, "");
    return *read.config;
  }

  // The rows key L shows, the caller pressing Enter at once.
  std::vector<std::string> RowsOnL(const league::LeagueConfig& config) {
    door.Flush();
    machine.link.sent.clear();
    machine.input.Remote("\r");
    league::ShowLeagueBoard(door, config);
    door.Flush();
    return ScreenRows(machine.link.sent);
  }
};

const std::string kNewKey = league::HexText(league::PublicKeyOf(testing::SeedOf(102)));
const std::string kOldKey = league::HexText(league::PublicKeyOf(testing::SeedOf(101)));

TEST_F(LeagueViews, AChangedMemberLineShowsTheSameRowsOnKeyLAndOnThePages) {
  struct Change {
    const char* what;
    std::string line;
    std::vector<std::string> on_screen, on_page;
  };
  const std::vector<std::string> belle_and_bobby = {
      ScreenRow(8, " 1", "BELLE                ", "       90,000", "Harbour        ", "     10"),
      ScreenRow(9, " 2", "BOBBY                ", "        5,000", "Harbour        ", "      3")};
  const Change changes[] = {
      {"its key retired: kept until a packet under the new line",
       "member 21:1/200 " + kNewKey + " Harbour",
       belle_and_bobby,
       {PageRow("1", "BELLE", "90,000", "Harbour", "10"),
        PageRow("2", "BOBBY", "5,000", "Harbour", "3")}},
      {"renamed: cut on the screens, whole on the page",
       "member 21:1/200 " + kOldKey + " Harbour Lights of Saltmarsh",
       {ScreenRow(8, " 1", "BELLE                ", "       90,000", "Harbour...     ", "     10"),
        ScreenRow(9, " 2", "BOBBY                ", "        5,000", "Harbour...     ", "      3")},
       {PageRow("1", "BELLE", "90,000", "Harbour Lights of Saltmarsh", "10"),
        PageRow("2", "BOBBY", "5,000", "Harbour Lights of Saltmarsh", "3")}},
      {"gone from the list", "", {}, {}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    std::filesystem::remove_all(game / "league");
    Arrive(league::SignedPacket(OtherPacket(5), other_seed));
    ASSERT_EQ(league::SyncLeague(game, Config(), clock, 0).accepted, 1);
    ASSERT_EQ(ScreenRows(ReadFile(game / "BLTL.")), belle_and_bobby);

    const league::LeagueConfig changed = WithHarbourLine(change.line);
    league::SyncLeague(game, changed, clock, 0);  // the scheduler's, before any visit
    EXPECT_EQ(RowsOnL(changed), change.on_screen);
    EXPECT_EQ(ScreenRows(ReadFile(game / "BLTL.")), change.on_screen);
    EXPECT_EQ(PageRows(ReadFile(game / "league.html")), change.on_page);
  }
}

TEST_F(LeagueViews, ARetiredKeysStandingsStayUntilThePacketUnderTheNewLineOrTheMonthsEnd) {
  Arrive(league::SignedPacket(OtherPacket(20261210090000), other_seed));
  ASSERT_EQ(league::SyncLeague(game, Config(), clock, 0).accepted, 1);
  const league::LeagueConfig changed = WithHarbourLine("member 21:1/200 " + kNewKey + " Harbour");

  // A late packet signed with the old key is refused; the kept standings stay.
  Arrive(league::SignedPacket(OtherPacket(20261210093000, {{"LATE", 1, 1}}), other_seed));
  EXPECT_EQ(league::SyncLeague(game, changed, clock, 0).bad, 1);
  EXPECT_EQ(RowsOnL(changed).size(), 2u);

  // The first packet under the new line replaces them, though its sequence is lower (a board
  // that lost its league folder along with its key).
  Arrive(league::SignedPacket(OtherPacket(3, {{"FRESH", 777, 7}}), testing::SeedOf(102)));
  EXPECT_EQ(league::SyncLeague(game, changed, clock, 0).accepted, 1);
  const std::vector<std::string> fresh = {
      ScreenRow(8, " 1", "FRESH                ", "          777", "Harbour        ", "      7")};
  EXPECT_EQ(RowsOnL(changed), fresh);
  EXPECT_EQ(ScreenRows(ReadFile(game / "BLTL.")), fresh);
  EXPECT_EQ(PageRows(ReadFile(game / "league.html")),
            std::vector<std::string>{PageRow("1", "FRESH", "777", "Harbour", "7")});

  // Kept under the old line to the month's end: then it is last month's.
  std::filesystem::remove_all(game / "league");
  Arrive(league::SignedPacket(OtherPacket(5), other_seed));
  ASSERT_EQ(league::SyncLeague(game, Config(), clock, 0).accepted, 1);
  clock.SetDate("01-01-2027");
  machine.clock.SetDate("01-01-2027");
  EXPECT_EQ(RowsOnL(changed), std::vector<std::string>{});
  const std::string page = ReadFile(game / "league.html");
  EXPECT_EQ(PageRows(page), std::vector<std::string>{});
  EXPECT_EQ(league::KeptPackets(game, changed, "2026-12", league::paths::kLast).size(), 1u)
      << "last month's, on this board's word";
  EXPECT_NE(page.find("<h2>Last month, 2026-12</h2>"), std::string::npos) << page;
  EXPECT_NE(page.find(PageRow("1", "BELLE", "90,000", "Harbour", "10")), std::string::npos);
}

TEST_F(LeagueViews, APacketForNextMonthIsHeldAndTakenWhenThisBoardsMonthTurns) {
  const auto january = [](std::uint64_t sequence, const char* alias) {
    league::Packet packet = OtherPacket(sequence, {{alias, 1200, 2}});
    packet.month = "2027-01";
    return packet;
  };
  league::Packet february = january(9, "FEBRUARY");
  february.month = "2027-02";
  // Harbour, past midnight already, sends twice in its January; a repeat and one for February
  // come too.
  Arrive(league::SignedPacket(january(6, "NEWYEAR"), other_seed), "0015000100c80000-6.crl");
  Arrive(league::SignedPacket(january(7, "NEWYEAR"), other_seed), "0015000100c80000-7.crl");
  Arrive(league::SignedPacket(january(7, "NEWYEAR"), other_seed), "0015000100c80000-7a.crl");
  Arrive(league::SignedPacket(february, other_seed), "0015000100c80000-9.crl");
  const league::SyncResult held = league::SyncLeague(game, Config(), clock, 0);
  EXPECT_EQ(held.accepted, 0);
  EXPECT_EQ(held.held, 2);
  EXPECT_EQ(held.ignored, 2) << "the repeat and February's";
  EXPECT_EQ(held.bad, 0);
  EXPECT_TRUE(std::filesystem::is_empty(inbound));
  EXPECT_EQ(RowsOnL(Config()), std::vector<std::string>{}) << "not this month's standings";

  // This board's month turns: the newest held packet is January's first standings.
  clock.SetDate("01-01-2027");
  machine.clock.SetDate("01-01-2027");
  const std::vector<std::string> newyear = {
      ScreenRow(8, " 1", "NEWYEAR              ", "        1,200", "Harbour        ", "      2")};
  EXPECT_EQ(RowsOnL(Config()), newyear);
  EXPECT_EQ(ScreenRows(ReadFile(game / "BLTL.")), newyear);
  EXPECT_NE(ReadFile(game / "BLTL.").find("Month 2027-01"), std::string::npos);
  EXPECT_EQ(PageRows(ReadFile(game / "league.html")),
            std::vector<std::string>{PageRow("1", "NEWYEAR", "1,200", "Harbour", "2")});
  const std::vector<league::Packet> kept = league::KeptPackets(game, Config(), "2027-01");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].sequence, 7u);

  // Taken once: the same packet again is one already had.
  Arrive(league::SignedPacket(january(7, "NEWYEAR"), other_seed));
  const league::SyncResult again = league::SyncLeague(game, Config(), clock, 0);
  EXPECT_EQ(again.accepted, 0);
  EXPECT_EQ(again.ignored, 1);
}

}  // namespace
}  // namespace corvreel
