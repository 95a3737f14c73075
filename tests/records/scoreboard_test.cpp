/*
 * Tests the monthly top-ten board: which players it ranks, how a row's rank, alias, money, date
 * and spins fall into columns, what the board files BLTG. and BLT. hold, what the caller and the
 * console see, and the question after the board. The fixture loads a three-player file, then gives
 * the caller's visit a state that differs from her saved row. As a result, the saved board in the
 * files and the board the caller sees list the players in different orders. The frame tests replay
 * the picture on AnsiScreen and check cells by column and row.
 */
#include "records/scoreboard.h"

#include <gtest/gtest.h>

#include "records/players.h"
#include "records/scoreboard_screen.h"
#include "records_fixture.h"

namespace corvreel {
namespace {

using testing::AnsiScreen;
using testing::ReadFile;
using testing::RecordsTest;
using testing::WriteFile;

// The title line of BLT., 76 columns wide (12 + 54 + 10), which both opens and closes that file.
const std::string kTitle = std::string(12, ' ') +
                           "OFFICIAL MONTHLY TOP TEN SCOREBOARD FOR CORVANTA REELS" +
                           std::string(10, ' ');
// The P of PLAYER sits in the header's fifth column, and each row's alias is laid under it.
const std::string kHeader =
    "    PLAYER" + std::string(17, ' ') + "TOTAL MONEY" + "    LAST DATE   SPINS";
// What the watchdog leaves on the caller's screen when the status line runs it.
const std::string kWatchdog = "\x1b[s\x1b[0;31;47m\x1b[25;48H\x1b[u\x1b[1;40m";

// Test players differ only in alias, money and spins; spins of 0 mark a player who has not played.
PlayerRecord Player(std::string alias, std::int32_t money, float spins) {
  return PlayerRecord{"NAME OF " + alias, alias, money, spins, 0, "12-09-1994", "Y"};
}

TEST(Scoreboard, ShowsOnlyPlayersWithSpinsAmongTheTenRichest) {
  PlayerTable table;
  // Slot k holds money 1000 × k; slots 11, 9 and 4 have not played.
  for (int slot = 1; slot <= 11; ++slot) {
    const bool played = slot != 11 && slot != 9 && slot != 4;
    table.Slot(slot) = Player("P" + std::to_string(slot), 1000 * slot, played ? 1.0f : 0.0f);
  }
  SortRankOrder(table);
  const std::vector<BoardRow> rows = TopTen(table);
  // The ten richest are slots 11 down to 2. Slots 11, 9 and 4 drop out for having no spins,
  // leaving seven rows. Slot 1 still stays off, because an unplayed player keeps one of the ten
  // places.
  const std::vector<int> expected_slots = {10, 8, 7, 6, 5, 3, 2};  // slot 1 is 11th richest
  ASSERT_EQ(rows.size(), expected_slots.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Ranks count shown rows only: slot 10 is rank 1 and slot 2 is rank 7, with no gaps where
    // slots 9 and 4 fell out.
    EXPECT_EQ(rows[i].rank, static_cast<int>(i) + 1);
    EXPECT_EQ(rows[i].slot, expected_slots[i]);
  }
}

TEST(Scoreboard, MoneyHasCommasInThirteenColumns) {
  struct {
    std::int32_t money;
    const char* shown;
  } cases[] = {
      {25300, "       25,300"}, {0, "            0"},          {999, "          999"},
      {1000, "        1,000"},  {2147483647, "2,147,483,647"},
  };
  // The largest int32, 2147483647, fills all thirteen columns with ten digits and three commas;
  // smaller sums are right-aligned with spaces.
  for (const auto& c : cases) EXPECT_EQ(BoardMoneyText(c.money), c.shown);
}

TEST(Scoreboard, RowsLineUpUnderTheHeader) {
  PlayerRecord record = Player("LUCKY JANE", 25300, 12345);
  record.LastDate = "12-10-1994";
  // In the text row the rank is right-aligned in two columns after ten spaces, the alias is padded
  // to 21 columns and the money to 13.
  EXPECT_EQ(TextRow(10, record), "          10 LUCKY JANE           " + std::string(7, ' ') +
                                     "25,300    12-10-1994   %12345");
  record.Alias = "TWENTY CHARACTERS!!!";
  record.SpinsTotal = 7;
  // The screen row puts the rank in three columns after its colour code; a 20-character alias
  // still gets one space before the money.
  EXPECT_EQ(ScreenRow(1, record), "\x1b[37m  1 \x1b[33mTWENTY CHARACTERS!!! " +
                                      std::string(7, ' ') + "25,300    12-10-1994      7");
  // The alias starts under "PLAYER": at column 14 in both files, four columns into the header.
  EXPECT_EQ(TextRow(1, record).find("TWENTY"), (std::string(9, ' ') + kHeader).find("PLAYER"));
}

// A frame of eleven one-letter pieces.
const std::string kSmallFrame =
    "\x1b[?7h\x1b[40m\x1b[2JA\x1b[s\x1b[uB\x1b[s\x1b[uC\x1b[s\x1b[uD\x1b[s\x1b[uE\x1b[s\x1b[uF\x1b["
    "s\x1b[uG\x1b[s\x1b[uH\x1b[s\x1b[uI\x1b[s\x1b[uJ\x1b[s\x1b[uK\x1b[0m";

struct ScoreboardTest : RecordsTest {
  ScoreboardTest() {
    // Jane's file row holds 300 and 211 spins while her visit's state holds other money and 212
    // spins, so her shown row and her saved row differ. Bo's 0 spins keep him off both boards.
    WritePlayers(
        "12-01-1994\r\n"
        "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
        "JANE DOE,LUCKY JANE, 300, 211, 15,12-09-1994,N\r\n"
        "BO,BO, 700, 0, 0,12-10-1994,N\r\n");
    LoadPlayers(door, players);
    state.ScoreboardFrame = kSmallFrame;
    state.Cash = 25000;
    state.BankBalance = 300;
    state.SpinsTotal = 212;
    state.ExitReason = "S";
    Forget();
  }
  // The board's rows for this table: Jane's visit so far, then Ace; Bo has not played.
  const std::string jane =
      "LUCKY JANE" + std::string(11, ' ') + std::string(7, ' ') + "25,300    12-10-1994    212";
  const std::string ace =
      "ACE" + std::string(18, ' ') + std::string(8, ' ') + "9,000    12-08-1994     40";
  // Jane's row as the player file holds it, before this visit is saved.
  const std::string jane_saved =
      "LUCKY JANE" + std::string(11, ' ') + std::string(10, ' ') + "300    12-09-1994    211";
};

// The files hold the board as the player file holds it: Jane's visit is not saved yet, so Ace
// leads them while the caller sees Jane first.
TEST_F(ScoreboardTest, BoardFilesHoldTheSavedBoardByteForByte) {
  machine.input.Remote("N");
  ShowScoreboard(door, players);
  // BLTG. repeats the frame with CR LF after each cursor save, followed by the header and rows.
  // The row for rank r goes to screen row 7 + r at column 10. Ace leads here because the file
  // still holds Jane's 300.
  EXPECT_EQ(ReadFile(dir / "BLTG."),
            "\x1b[2J"
            "\x1b[?7h\x1b[40m\x1b[2JA\x1b[s\r\n\x1b[uB\x1b[s\r\n\x1b[uC\x1b[s\r\n\x1b[uD\x1b[s\r\n"
            "\x1b[uE\x1b[s\r\n\x1b[uF\x1b[s\r\n\x1b[uG\x1b[s\r\n\x1b[uH\x1b[s\r\n\x1b[uI\x1b[s\r\n"
            "\x1b[uJ\x1b[s\r\n\x1b[uK\x1b[0m\r\n"
            "\x1b[6;10H\x1b[1;37;40m" +
                kHeader + "\r\n\x1b[1;33;40m\r\n" + "\x1b[8;10H\x1b[37m  1 \x1b[33m" + ace +
                "\r\n" + "\x1b[9;10H\x1b[37m  2 \x1b[33m" + jane_saved + "\r\n" +
                "\x1b[20;79H\r\n");
  // BLT. holds the title, the header indented nine spaces, the rows, a blank line, and the title
  // again.
  EXPECT_EQ(ReadFile(dir / "BLT."), kTitle + "\n\r\r\n" + std::string(9, ' ') + kHeader + "\r\n" +
                                        std::string(10, ' ') + " 1 " + ace + "\r\n" +
                                        std::string(10, ' ') + " 2 " + jane_saved + "\r\n\r\n" +
                                        kTitle + "\r\n");
}

TEST_F(ScoreboardTest, CallerSeesTheBoardAndTheQuestion) {
  machine.input.Remote("n");
  ShowScoreboard(door, players);
  // The caller gets the frame unbroken, the watchdog's bytes after it and after the question, and
  // each row ended by CR alone. Jane comes first because her visit's 25,300 beats Ace's 9,000.
  EXPECT_EQ(Caller(), "\x1b[2J" + kSmallFrame + kWatchdog + "\x1b[6;10H\x1b[1;37;40m" + kHeader +
                          "\x1b[1;33;40m" + "\x1b[8;10H\x1b[37m  1 \x1b[33m" + jane + "\r" +
                          "\x1b[9;10H\x1b[37m  2 \x1b[33m" + ace + "\r" + "\x1b[19;1H\x1b[24;1H" +
                          "\x1b[1;37;40mWould you like to view Last Month's ScoreBoard? <Y/n> " +
                          kWatchdog);
  // The lower-case answer is recorded upper-cased, replacing the S set in the fixture.
  EXPECT_EQ(state.ExitReason, "N");
  // The console gets each row with CR LF.
  EXPECT_NE(Console().find("\x1b[8;10H\x1b[37m  1 \x1b[33m" + jane + "\r\n"), std::string::npos);
  // The caller's slot now carries today's date, to be stored by the next save.
  EXPECT_EQ(players.Slot(static_cast<int>(state.PlayerIndex)).LastDate, "12-10-1994");
}

TEST_F(ScoreboardTest, AnyKeyButNShowsLastMonthsBoard) {
  struct {
    const char* key;
    bool archive;
    std::string shown;
  } cases[] = {
      {"Y", true, "OLD\n\rBOARD\n\r"},
      {"\r", true, "OLD\n\rBOARD\n\r"},
      {"Y", false, "\x1b[0;36;40mSorry, No Last Month's ScoreBoard Available.."},
  };
  for (const auto& c : cases) {
    // The archive, under a lower-case name, is removed before every case so the third case finds
    // none.
    std::filesystem::remove(dir / "bltg.lmo");
    if (c.archive) WriteFile(dir / "bltg.lmo", "OLD\r\nBOARD");
    machine.input.Remote(c.key);
    machine.input.Remote("X");
    ShowScoreboard(door, players);
    const std::string shown = Caller();
    const std::string tail =
        "\x1b[2J\x1b[1;1H" + c.shown + kWatchdog + "\x1b[24;68H\x1b[1;33;40m<Enter>";
    ASSERT_GE(shown.size(), tail.size());
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << c.key << c.archive;
    // The X queued after the key answers the Enter prompt and becomes the exit reason.
    EXPECT_EQ(state.ExitReason, "X");
    Forget();
  }
}

TEST_F(ScoreboardTest, LocalVisitShowsRowsOnTheConsoleOnly) {
  MakeLocal();
  machine.input.Local("N");
  ShowScoreboard(door, players);
  // A local visit sends nothing on the link, yet the console still gets the rows and BLT. is still
  // written.
  EXPECT_EQ(machine.link.sent, "");
  EXPECT_NE(Console().find("\x1b[9;10H\x1b[37m  2 \x1b[33m" + ace + "\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "BLT.").find(" 1 " + ace), std::string::npos);
}

TEST(ScoreboardFrame, ElevenPiecesThatSurviveLineBreaks) {
  const std::vector<std::string> pieces = FramePieces(ScoreboardFrameText());
  ASSERT_EQ(pieces.size(), 11u);
  EXPECT_EQ(pieces.front().substr(0, 14), "\x1b[?7h\x1b[40m\x1b[2J");
  EXPECT_EQ(pieces.back().substr(pieces.back().size() - 4), "\x1b[0m");
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i].size(), 180u) << i;
    // Every piece but the first starts by restoring the cursor, and every piece but the last ends
    // by saving it, so a line break between pieces moves nothing.
    EXPECT_EQ(pieces[i].substr(0, 3) == "\x1b[u", i > 0) << i;
    EXPECT_EQ(pieces[i].substr(pieces[i].size() - 3) == "\x1b[s", i + 1 < pieces.size()) << i;
  }
  // Shown one piece per line, as BLTG. holds it, the picture is the same.
  AnsiScreen joined, one_per_line;
  joined.Feed(ScoreboardFrameText());
  for (const std::string& piece : pieces) one_per_line.Feed(piece + "\r\n");
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(joined.At(column, row).glyph, one_per_line.At(column, row).glyph);
    }
  }
}

TEST(ScoreboardFrame, DrawsTheBannerAndTheBoardAroundAnEmptyInterior) {
  AnsiScreen screen;
  screen.Feed(ScoreboardFrameText());
  auto is = [&](int column, int row, char glyph, int foreground, bool bright = false,
                int background = 40) {
    const AnsiScreen::Cell& cell = screen.At(column, row);
    return cell.glyph == glyph && cell.foreground == foreground && cell.bright == bright &&
           cell.background == background;
  };
  for (int row = 1; row <= 5; ++row) {
    for (int column = 1; column <= 78; ++column) {
      // Row 3 between columns 6 and 74 holds the title and its rules rather than blocks.
      if (row == 3 && column >= 6 && column <= 74) continue;
      EXPECT_TRUE(is(column, row, '\xdb', 36)) << column << "," << row;
    }
    // Column 79 of the banner rows is black on white.
    EXPECT_EQ(screen.At(79, row).background, 47) << row;
    EXPECT_EQ(screen.At(79, row).foreground, 30) << row;
  }
  EXPECT_EQ(screen.Text(3, 12, 68), "OFFICIAL MONTHLY TOP PLAYER SCOREBOARD FOR CORVANTA REELS");
  EXPECT_TRUE(is(12, 3, 'O', 37, true));
  for (int column : {6, 7, 8, 9, 71, 72, 73, 74}) EXPECT_TRUE(is(column, 3, '\xcd', 33, true));
  for (int row = 6; row <= 18; ++row) {
    for (int column : {2, 3, 4, 76, 77}) EXPECT_TRUE(is(column, row, '\xdb', 36)) << row;
    EXPECT_EQ(screen.At(5, row).background, 40);
    // Each side wall shades from full block to light block toward the interior, and column 6 is
    // red.
    EXPECT_EQ(screen.Text(row, 6, 9), "\xdb\xb2\xb1\xb0");
    EXPECT_EQ(screen.Text(row, 71, 74), "\xb0\xb1\xb2\xdb");
    EXPECT_EQ(screen.At(6, row).foreground, 31);
    EXPECT_TRUE(is(75, row, '\xdb', 36, true));
    // Columns 10 to 70 stay unwritten here, leaving room for the rank rows drawn from column 10.
    for (int column = 10; column <= 70; ++column) EXPECT_EQ(screen.At(column, row).glyph, 0);
  }
  for (int row = 6; row <= 20; ++row) EXPECT_EQ(screen.At(78, row).background, 47) << row;
  for (int column = 2; column <= 77; ++column) EXPECT_TRUE(is(column, 19, '\xdb', 36));
  EXPECT_TRUE(is(40, 20, '\xdc', 36));
  // The frame writes nothing below row 20.
  for (int row = 21; row <= 25; ++row) EXPECT_EQ(screen.Text(row, 1, 80), std::string(80, '\0'));
}

}  // namespace
}  // namespace corvreel
