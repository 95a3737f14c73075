#include "records/end_of_visit.h"

#include <gtest/gtest.h>

#include "records/players.h"
#include "records_fixture.h"

namespace corvreel {
namespace {

using testing::AnsiScreen;
using testing::RecordsTest;

constexpr const char* kQuestion = "Would you like to view Last Month's ScoreBoard?";
constexpr const char* kIdleNotice = "\x1b[23;30H\x1b[1;33;41m  Keyboard Time Out!  \x1b[0m";
constexpr const char* kTimeNotice = "\x1b[23;28H\x1b[1;33;41m Your time has Expired! \x1b[0m";

struct EndOfVisitTest : RecordsTest {
  EndOfVisitTest() {
    WritePlayers(
        "12-01-1994\r\n"
        "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
        "JANE DOE,LUCKY JANE, 300, 211, 15,12-09-1994,N\r\n");
    LoadPlayers(door, players);
    ApplyNewDay(door, players);
    state.Cash = 2500;
    state.BankBalance = 3900;
    state.SpinsTotal = 214;
    state.SpinsToday = 3;
    door.end_of_visit = [this] { EndSession(door, players); };
    Forget();
  }
  // Runs the end of the visit to the program's end.
  void End() { EXPECT_THROW(EndSession(door, players), ProgramEnd); }
  static constexpr const char* kSaved =
      "12-01-1994\r\n"
      "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
      "JANE DOE,LUCKY JANE, 6400, 214, 3,12-10-1994,N\r\n";
};

TEST_F(EndOfVisitTest, IdleTimeOutSavesAndSaysGoodbyeWithoutTheBoard) {
  state.ExitReason = "K";
  const double start = machine.clock.Monotonic();
  End();
  // Saved with today's date although no board was built, so today's spins still count.
  EXPECT_EQ(PlayersFile(), kSaved);
  const std::string shown = Caller();
  EXPECT_EQ(shown.find(kQuestion), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "BLTG."));
  EXPECT_EQ(shown, "\x1b[23;1H\n\r" + state.GoodbyeScreen + kIdleNotice + "\x1b[24;1H\x1b[0m\n\r");
  EXPECT_NEAR(machine.clock.Monotonic() - start, 4.0, 0.1);
  EXPECT_TRUE(machine.link.closed);
}

TEST_F(EndOfVisitTest, QuitShowsTheBoardBeforeTheSave) {
  state.ExitReason = "Q";
  machine.input.Remote("N");
  End();
  EXPECT_EQ(PlayersFile(), kSaved);
  const std::string shown = Caller();
  const auto question = shown.find(kQuestion);
  const auto goodbye = shown.find(state.GoodbyeScreen);
  ASSERT_NE(question, std::string::npos);
  ASSERT_NE(goodbye, std::string::npos);
  EXPECT_LT(question, goodbye);
  EXPECT_EQ(shown.find("Keyboard Time Out!"), std::string::npos);
  EXPECT_EQ(shown.find("Your time has Expired!"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "BLTG."));
}

TEST_F(EndOfVisitTest, TimeUsedUpEndsTheBoardsWaitWithoutStartingTheEndAgain) {
  state.MinutesAllowed = 1;
  door.StartVisitClock();
  // The caller sits at the menu past the visit's minute: the watchdog ends the visit, and the
  // board's question, too, finds the time used up a second later.
  EXPECT_THROW(door.GetKey("N"), ProgramEnd);
  EXPECT_EQ(PlayersFile(), kSaved);
  const std::string shown = Caller();
  EXPECT_NE(shown.find(kQuestion), std::string::npos);
  EXPECT_NE(shown.find(kTimeNotice), std::string::npos);
  EXPECT_EQ(shown.find(state.GoodbyeScreen), shown.rfind(state.GoodbyeScreen));
}

TEST_F(EndOfVisitTest, SilenceAtTheClosingBoardEndsItAsAnIdleTimeOut) {
  state.ExitReason = "Q";
  const double start = machine.clock.Monotonic();
  End();
  EXPECT_GE(machine.clock.Monotonic() - start, 300.0);
  EXPECT_EQ(PlayersFile(), kSaved);
  EXPECT_NE(Caller().find(kIdleNotice), std::string::npos);
}

TEST_F(EndOfVisitTest, VisitEndedBeforeThePlayerFileWasLoadedSavesNothing) {
  const std::string before = PlayersFile();
  state.PlayerLoaded = false;
  state.ExitReason = "Q";
  End();
  EXPECT_EQ(PlayersFile(), before);
  EXPECT_EQ(Caller().find(kQuestion), std::string::npos);
  EXPECT_NE(Caller().find(state.GoodbyeScreen), std::string::npos);
}

TEST_F(EndOfVisitTest, ClosingBoxOnTheSysopsScreen) {
  state.ExitReason = "K";
  End();
  const std::string top =
      std::string(7, ' ') + "\xda" + std::string(63, '\xc4') + "\xbf" + std::string(8, ' ');
  const std::string middle =
      " \xb3\xb3\xb3\xba\xba\xba\xb3 Thank you for choosing another quality product from "
      "Norvalith \xb3\xba\xba\xba\xb3\xb3\xb3  ";
  const std::string bottom =
      std::string(7, ' ') + "\xc0" + std::string(63, '\xc4') + "\xd9" + std::string(8, ' ');
  ASSERT_EQ(middle.size(), 80u);
  const std::string closing = "\x1b[1;33;40m\x1b[20;1H\r\n" + top + middle + bottom +
                              "\r\n\x1b[0;37;40m\x1b[25;1H\r\n\x1b[K";
  const std::string shown = Console();
  ASSERT_GE(shown.size(), closing.size());
  EXPECT_EQ(shown.substr(shown.size() - closing.size()), closing);
}

TEST_F(EndOfVisitTest, GoodbyeBoxIsARedFrameWithAShadow) {
  const std::string& box = state.GoodbyeScreen;
  const std::string start =
      "\x1b[H\x1b[2;1H\x1b[3;1H\x1b[4;1H\x1b[5;1H\x1b[6;1H\x1b[7;1H\x1b[8;1H\x1b[9;1H\x1b[18C";
  EXPECT_EQ(box.substr(0, start.size()), start);
  EXPECT_NE(box.find("-Returni\x1b[1;37;41mng you to the BBS-"), std::string::npos);
  EXPECT_NE(box.find("Th\x1b[1;37;41mank You for playing Norvalith's"), std::string::npos);
  AnsiScreen screen;
  screen.Feed(box);
  EXPECT_EQ(screen.Text(9, 19, 61), "\xda" + std::string(41, '\xc4') + "\xbf");
  EXPECT_EQ(screen.Text(13, 19, 61), "\xc0" + std::string(41, '\xc4') + "\xd9");
  EXPECT_EQ(screen.Text(10, 20, 60),
            std::string(7, ' ') + "-Returning you to the BBS-" + std::string(8, ' '));
  EXPECT_EQ(screen.Text(11, 20, 60),
            std::string(4, ' ') + "Thank You for playing Norvalith's" + std::string(4, ' '));
  EXPECT_EQ(screen.Text(12, 20, 60),
            std::string(13, ' ') + "CORVANTA  REELS" + std::string(13, ' '));
  for (int row = 9; row <= 13; ++row) {
    EXPECT_EQ(screen.At(19, row).foreground, 30);
    EXPECT_EQ(screen.At(19, row).background, 41);
    EXPECT_EQ(screen.At(61, row).background, 41);
    for (int column = 20; column <= 60 && row > 9 && row < 13; ++column) {
      EXPECT_EQ(screen.At(column, row).background, 41);
      if (screen.At(column, row).glyph != ' ') {
        EXPECT_EQ(screen.At(column, row).foreground, 37);
        EXPECT_TRUE(screen.At(column, row).bright);
      }
    }
  }
  for (int row = 10; row <= 13; ++row) {
    EXPECT_EQ(screen.At(62, row).glyph, '\xdb');
    EXPECT_EQ(screen.At(62, row).foreground, 30);
  }
  EXPECT_EQ(screen.Text(14, 24, 63), std::string(1, '\0') + std::string(38, '\xdf') + '\0');
  EXPECT_EQ(screen.At(25, 14).foreground, 30);
  EXPECT_EQ(screen.row(), 16);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(box.substr(box.size() - 4), "\x1b[0m");
}

}  // namespace
}  // namespace corvreel
