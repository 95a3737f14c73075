// The last screens of a visit as terminals show them: the caller's goodbye with nothing of the
// board's questions left under it, and the sysop's terminal handed back with its cursor on a
// line of its own below the status line.
#include <gtest/gtest.h>

#include <string>

#include "core/visit_end.h"
#include "platform/cp437.h"
#include "records/players.h"
#include "records/records_fixture.h"
#include "vterm_screen.h"

namespace corvreel {
namespace {

using testing::RecordsTest;
using testing::VtermScreen;

struct EndScreensTest : RecordsTest {
  Visit visit{door};
  EndScreensTest() {
    WritePlayers("12-01-1994\r\nJANE DOE,LUCKY JANE, 300, 211, 15,12-09-1994,N\r\n");
    testing::WriteFile(dir / "BLTG.LMO", "\x1b[2JNOVEMBER BOARD\r\n");
    LoadPlayers(door, visit.players);
    state.Alias = "LUCKY JANE";
  }
  // The visit's end as the program runs it, the watchdog's end of a board's question included.
  void End() {
    visit.ended = false;
    EXPECT_EQ(RunVisit(visit, [this] { EndSession(visit); }), 0);
  }
  static std::string Text(const VtermScreen& screen, int row) {
    std::string text;
    for (const char32_t c : screen.Row(row)) text += c < 0x80 ? static_cast<char>(c) : '#';
    return text;
  }
};

TEST_F(EndScreensTest, TheGoodbyeBoxHasNoQuestionOfTheBoardUnderIt) {
  // The answers to "last month's board?": no; yes and Enter; yes and silence till the time-out.
  for (const std::string enter : {"none", "\r", ""}) {
    SCOPED_TRACE(enter);
    Forget();
    state.ExitReason = "Q";
    machine.input.Remote(enter == "none" ? "N" : "Y");
    if (enter == "\r") machine.input.Remote(enter, 5.0);
    End();
    VtermScreen caller(false);
    caller.Feed(Caller());
    EXPECT_NE(Text(caller, 10).find("-Returning you to the BBS-"), std::string::npos);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(Text(caller, row).find("ScoreBoard?"), std::string::npos) << "row " << row;
      EXPECT_EQ(Text(caller, row).find("<Enter>"), std::string::npos) << "row " << row;
    }
  }
}

TEST_F(EndScreensTest, TheSysopsShellGoesOnBelowTheStatusLineOnALineOfItsOwn) {
  MakeLocal();
  state.ExitReason = "K";
  door.StatusLine();  // as the machine screen left it
  End();
  // Terminals of the status line's height, one row shorter (where the goodbye scrolls the
  // status line up under the closing box), and taller; then the shell prints its lines.
  for (const int rows : {25, 24, 40}) {
    SCOPED_TRACE(rows);
    VtermScreen sysop(false, rows);
    sysop.Feed(Console());
    const auto [column, row] = sysop.Cursor();
    EXPECT_EQ(column, 1);
    EXPECT_EQ(Text(sysop, row), std::string(80, ' '));
    if (rows < 25) continue;
    EXPECT_NE(Text(sysop, row - 1).find(" LUCKY JANE CONSL LOCAL"), std::string::npos);
    EXPECT_NE(Text(sysop, row - 1).find("CORVANTA REELS V2.0"), std::string::npos);
    bool closing_box = false;
    for (int at = row - 4; at < row - 1; ++at) {
      closing_box =
          closing_box || Text(sysop, at).find("Thank you for choosing") != std::string::npos;
    }
    EXPECT_TRUE(closing_box);

    sysop.Feed("EXIT=0\r\n$ ");
    int status_rows = 0;
    for (int at = 1; at <= rows; ++at) {
      status_rows += Text(sysop, at).starts_with(" LUCKY JANE CONSL LOCAL");
    }
    EXPECT_EQ(status_rows, 1) << "the shell wrote over the status line";
  }
}

}  // namespace
}  // namespace corvreel
