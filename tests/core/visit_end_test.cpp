// How a visit ends: the closing board after Q, the record kept once, the goodbye; a hang-up
// keeps what was played, and one after the visit ended is quiet.
#include "core/visit_end.h"

#include <gtest/gtest.h>

#include "records/players.h"
#include "records/records_fixture.h"

namespace corvreel {
namespace {

using testing::ReadFile;
using testing::RecordsTest;

constexpr const char* kQuestion = "Would you like to view Last Month's ScoreBoard?";
constexpr const char* kIdleNotice = "\x1b[23;30H\x1b[1;33;41m  Keyboard Time Out!  \x1b[0m";
constexpr const char* kTimeNotice = "\x1b[23;28H\x1b[1;33;41m Your time has Expired! \x1b[0m";

struct EndOfVisitTest : RecordsTest {
  Visit visit{door};
  PlayerTable& players = visit.players;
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
    Forget();
  }
  // Runs the end of the visit to the program's end, as the program runs it.
  void End() { EXPECT_EQ(RunVisit(visit, [this] { EndSession(visit); }), 0); }
  static constexpr const char* kSaved =
      "12-01-1994\r\n"
      "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
      "JANE DOE,LUCKY JANE, 6400, 214, 3,12-10-1994,N\r\n";
};

TEST_F(EndOfVisitTest, IdleTimeOutSavesAndSaysGoodbyeWithoutTheBoard) {
  state.ExitReason = "K";
  const double start = machine.clock.Monotonic();
  End();
  // Saved with today's date although no board was shown, so today's spins still count; the
  // month's boards are written from what was saved.
  EXPECT_EQ(PlayersFile(), kSaved);
  const std::string shown = Caller();
  EXPECT_EQ(shown.find(kQuestion), std::string::npos);
  EXPECT_NE(ReadFile(dir / "BLT.").find("           2 LUCKY JANE                   6,400    "
                                        "12-10-1994    214"),
            std::string::npos);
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
  EXPECT_EQ(RunVisit(visit, [this] { door.GetKey("N"); }), 0);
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

}  // namespace
}  // namespace corvreel
