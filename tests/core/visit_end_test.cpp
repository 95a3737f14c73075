// How a visit ends: the closing board after Q, the record kept once, the goodbye; a hang-up
// keeps what was played, and one after the visit ended is quiet.
#include "core/visit_end.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/sysop_keys.h"
#include "errors/error_trap.h"
#include "errors/trapped_link.h"
#include "platform/record_lock.h"
#include "records/game_files.h"
#include "records/players.h"
#include "records/records_fixture.h"
#include "records/scoreboard_screen.h"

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
  void End() {
    EXPECT_EQ(RunVisit(visit, [this] { EndSession(visit); }), 0);
  }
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
  EXPECT_NE(ReadFile(dir / "BLT.")
                .find("           2 LUCKY JANE                   6,400    "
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

// The caller gone, as a socket or a terminal tells it.
Failure Gone() {
  Failure gone(code::kCallerGone, "SOCKET closed by the caller", "SOCKET: closed by the caller");
  gone.caller_gone = true;
  return gone;
}

// Jane's record as the save above stores it, on the plain board BLT.: rank 2 behind Al.
constexpr const char* kJanesBoardRow =
    "           2 LUCKY JANE                   6,400    12-10-1994    214";

// A hang-up keeps what was played, and is reported once; any other failure keeps nothing (it may
// mean the record is wrong); a save that cannot be made is the one report, as dropped. A line
// that fails with its carrier down is a hang-up, however it failed.
TEST_F(EndOfVisitTest, AHangUpKeepsWhatWasPlayedAndOtherFailuresKeepNothing) {
  using HangUp = fake::FakeLink::HangUp;
  const std::string unsaved = PlayersFile();
  const std::string cut_short = "12-01-1994\r\nJANE DOE,LUCKY JANE, 300";
  struct Case {
    const char* name;
    std::function<void()> fail;
    bool played;
    std::string file_after;
    const char* report;  // the one report's code and device
  };
  const auto line_ends = [this](HangUp how) {
    return [this, how] {
      machine.link.hung_up = true;
      machine.link.hangs_up_as = how;
      door.SendText("X");
      door.Flush();
    };
  };
  const Case cases[] = {
      {"a hang-up after a play", [] { throw Gone(); }, true, kSaved, "ERROR: 99  LINE: "},
      {"a hang-up before any play", [] { throw Gone(); }, false, unsaved, "ERROR: 99  LINE: "},
      {"a modem's time-out with the carrier down", line_ends(HangUp::kModemTimeOut), true, kSaved,
       "DEV: FAKE carrier lost MSR:"},
      {"a player file cut short",
       [] { throw Failure(code::kInputPastEnd, "Player.$$$", "cut short"); }, true, unsaved,
       "ERROR: 62  LINE: "},
      {"a hang-up whose save finds the file cut short",
       [&] {
         WritePlayers(cut_short);
         throw Gone();
       },
       true, cut_short, "DEV: Player.$$$ (hang-up save dropped)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePlayers(unsaved);
    std::filesystem::remove(dir / "Dorerror.dat");
    machine.link = fake::FakeLink{};
    state.DeviceTimeoutRetries = 0;
    state.Played = c.played;
    visit.ended = false;
    TrappedLink trapped(door, machine.link);
    door.io.link = &trapped;
    EXPECT_EQ(RunVisit(visit, c.fail), kFatalStatus);
    door.io.link = &machine.link;
    EXPECT_EQ(PlayersFile(), c.file_after);
    const std::string log = ReadFile(dir / "Dorerror.dat");
    EXPECT_EQ(testing::Count(log, "ERROR:"), 1) << log;
    EXPECT_NE(log.find(c.report), std::string::npos) << log;
  }
}

// The month's boards after a hang-up's save show what the file holds, not the board last shown.
TEST_F(EndOfVisitTest, AHangUpsSaveWritesTheBoardsFromWhatItSaved) {
  testing::WriteFile(dir / "BLT.", "A BOARD SHOWN EARLIER IN THE VISIT\r\n");
  state.Played = true;
  EXPECT_EQ(RunVisit(visit, [] { throw Gone(); }), kFatalStatus);
  EXPECT_EQ(PlayersFile(), kSaved);
  EXPECT_NE(ReadFile(dir / "BLT.").find(kJanesBoardRow), std::string::npos);
  EXPECT_NE(ReadFile(dir / "BLTG.").find("LUCKY JANE"), std::string::npos);
}

// A board the caller views shows this visit's figures before they are saved; the month's boards
// written then show the player file's. A caller who views the board (key V) and hangs up before
// any play has nothing saved, and leaves boards that still agree with the file: Jane's $300
// and yesterday's date, not the $6,400 of the visit.
TEST_F(EndOfVisitTest, ABoardViewedBeforeAnUnsavedEndLeavesTheBoardsAsTheFileHoldsThem) {
  const std::string unsaved = PlayersFile();
  machine.input.Remote("N");
  ShowScoreboard(door, players);
  EXPECT_NE(Caller().find("LUCKY JANE                   6,400"), std::string::npos);
  state.Played = false;
  EXPECT_EQ(RunVisit(visit, [] { throw Gone(); }), kFatalStatus);
  EXPECT_EQ(PlayersFile(), unsaved);
  const std::string board = ReadFile(dir / "BLT.");
  EXPECT_NE(
      board.find("           2 LUCKY JANE" + std::string(21, ' ') + "300    12-09-1994    211"),
      std::string::npos)
      << board;
  EXPECT_EQ(ReadFile(dir / "BLTG.").find("6,400"), std::string::npos);
}

// After Q the closing board's questions come before the save: a hang-up there is a hang-up like
// any other, and keeps the record that way. Once the record is kept, a hang-up (in the goodbye)
// only interrupts an orderly end: nothing is saved again, nothing reported, and the BBS gets
// the ordinary status.
TEST_F(EndOfVisitTest, AHangUpAfterTheRecordIsKeptEndsQuietly) {
  struct Case {
    const char* cut_at;
    int status;
    bool reported;
  };
  for (const Case& c : {Case{"Sorry, No Last Month's ScoreBoard", kFatalStatus, true},
                        Case{"-Returni", 0, false}}) {
    SCOPED_TRACE(c.cut_at);
    WritePlayers(
        "12-01-1994\r\n"
        "AL,ACE, 9000, 40, 0,12-08-1994,Y\r\n"
        "JANE DOE,LUCKY JANE, 300, 211, 15,12-09-1994,N\r\n");
    std::filesystem::remove(dir / "Dorerror.dat");
    machine.link = fake::FakeLink{};
    machine.link.hang_up_at = c.cut_at;
    visit.ended = false;
    state.Played = true;
    state.ExitReason = "Q";
    machine.input.Remote("Y");
    EXPECT_EQ(RunVisit(visit, [this] { EndSession(visit); }), c.status);
    EXPECT_EQ(std::filesystem::exists(dir / "Dorerror.dat"), c.reported);
    EXPECT_TRUE(machine.link.closed);
    const std::string after = PlayersFile();
    EXPECT_NE(after.find("JANE DOE,LUCKY JANE, 6400, 214,"), std::string::npos) << after;
  }
}

// F2 ends the program at once without saving, whatever state the caller's line is in: a modem
// whose every write times out with its carrier down takes no last words and costs no wait, and
// the play of the visit is not saved (before, the colours' write was retried and judged a
// hang-up, which saved it).
TEST_F(EndOfVisitTest, F2OnADeadLineEndsAtOnceWithoutSaving) {
  using HangUp = fake::FakeLink::HangUp;
  for (const HangUp how : {HangUp::kModemTimeOut, HangUp::kModemDeviceError, HangUp::kGone}) {
    SCOPED_TRACE(static_cast<int>(how));
    const std::string before = PlayersFile();
    std::filesystem::remove(dir / "Dorerror.dat");
    machine.link = fake::FakeLink{};
    machine.link.hangs_up_as = how;
    TrappedLink trapped(door, machine.link);
    door.io.link = &trapped;
    InstallSysopKeys(door);
    state.Played = true;
    visit.ended = false;
    const double start = machine.clock.Monotonic();
    machine.input.Local(std::string("\0<", 2), 0.5, /*during_pause=*/true);
    EXPECT_EQ(RunVisit(visit,
                       [this] {
                         door.SendText("SPIN");
                         door.Flush();
                         machine.link.hung_up =
                             true;  // the line died; nothing has written to it since
                         door.Pause(5.0);
                       }),
              kAbortedStatus);
    EXPECT_LT(machine.clock.Monotonic() - start, 1.0);
    EXPECT_EQ(PlayersFile(), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "Dorerror.dat"));
    EXPECT_TRUE(machine.link.closed);
    EXPECT_EQ(machine.speaker.beeps, 0);
    door.io.link = &machine.link;
  }
}

// A hang-up whose save meets another node's hold on the player file waits for it as long as any
// save does; when it still cannot save, the one report says whose play was lost and what it was,
// so that the sysop can put it back.
TEST_F(EndOfVisitTest, AHangUpsSaveThatMeetsAHeldLockWaitsAndThenSaysWhatWasLost) {
  auto other_node = RecordLock::TryExclusive(dir / "Player.LCK", "Player.LCK");
  ASSERT_TRUE(other_node);
  const std::string before = PlayersFile();
  state.Played = true;
  const double start = machine.clock.Monotonic();
  EXPECT_EQ(RunVisit(visit, [] { throw Gone(); }), kFatalStatus);
  EXPECT_GE(machine.clock.Monotonic() - start, kLockWaitSeconds - 1);
  EXPECT_EQ(PlayersFile(), before);
  const std::string log = ReadFile(dir / "Dorerror.dat");
  EXPECT_EQ(testing::Count(log, "ERROR:"), 1) << log;
  EXPECT_NE(log.find("(hang-up save dropped)"), std::string::npos) << log;
  EXPECT_NE(log.find("not saved: JANE DOE with $6400, 3 spins today"), std::string::npos) << log;
}

}  // namespace
}  // namespace corvreel
