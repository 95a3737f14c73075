// Whole visits, from the command line to the program's end, on a fake machine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text_shape.h"
#include "visit_fixture.h"

namespace corvreel {
namespace {

using testing::Config;
using testing::DoorSys;
using testing::Dorinfo;
using testing::kF2;
using testing::kJohnAndJane;
using testing::kVisitDay;
using testing::kVisitOver;
using testing::VisitRig;
namespace prompt = testing::prompt;

// A game directory for John Smith calling on COM2 at 19200 with 45 minutes left.
void ReturningCaller(VisitRig& rig) {
  rig.Write("CORVREEL.CFG", Config().Text());
  rig.Write("DOOR.SYS", DoorSys("COM2:", "19200", "John Smith", "45", "GR"));
  rig.Write("Player.$$$", kJohnAndJane);
}

TEST(WholeVisit, ANewPlayerInLocalModeIsInitiatedPlaysAndIsSaved) {
  VisitRig rig("local");
  rig.Write("CORVREEL.CFG", Config().Text());
  rig.machine.keyboard.lines = {"jane doe"};
  rig.person.local = true;
  rig.person.Answers({
      {prompt::kSound, "\r"},
      {prompt::kNews, "\r"},
      {prompt::kMusic, "Y"},
      {prompt::kSoundTest, "N"},
      {prompt::kBellTest, "N"},
      {prompt::kAlias, "ace\r"},
      {prompt::kBank, "400\r"},
      {prompt::kMenu, "B10\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "\r"},
      {prompt::kMenu, "Q"},
      {prompt::kLastMonth, "N"},
  });

  EXPECT_EQ(rig.Run("/L"), kVisitOver);

  const std::string& console = rig.Console();
  EXPECT_NE(console.find("Cannot find a Player.$$$ File. Creating one..\r\n"), std::string::npos);
  EXPECT_NE(console.find("Norvalith Corvanta Reels is running in Local Mode.\r\n\r\n"
                         "Your First and Last Name is "),
            std::string::npos);
  // The typed name upper-cased, centred: (78 - 8) / 2 + 0.5 rounded down is column 35; its first
  // 8 / 2 - 2 = 2 letters four columns further left on row 3.
  EXPECT_NE(console.find("\x1b[2;35H\x1b[1;37;41mJANE DOE"), std::string::npos);
  EXPECT_NE(console.find("\x1b[3;31H\x1b[0;30;41mJA"), std::string::npos);
  EXPECT_NE(console.find("You currently have $ 1000 in your account.."), std::string::npos);
  EXPECT_NE(console.find("    PLAYER                 TOTAL MONEY    LAST DATE   SPINS"),
            std::string::npos);
  EXPECT_NE(console.find(" Thank you for choosing another quality product from Norvalith "),
            std::string::npos);
  EXPECT_EQ(rig.Caller(), "");
  EXPECT_TRUE(rig.links.requests.empty());

  // What the player took to the machines and what the last spin left, plus the $600 left in the
  // bank, is the money stored; three spins today and in all.
  const long cash = testing::LastCashShown(console);
  ASSERT_GE(cash, 0);
  EXPECT_EQ(rig.Read("Player.$$$"), kVisitDay + "\r\nJANE DOE,ACE, " + std::to_string(cash + 600) +
                                        ", 3, 3," + kVisitDay + ",N\r\n");
  EXPECT_TRUE(rig.Has("BLTG."));
  EXPECT_TRUE(rig.Has("BLT."));
  EXPECT_FALSE(rig.Has("Dorerror.dat"));
}

TEST(WholeVisit, AReturningDoorSysCallerFromYesterdayHasHisMoneyRaisedTo1000) {
  VisitRig rig("doorsys");
  ReturningCaller(rig);
  rig.person.Answers({
      {prompt::kSound, "\r"},
      {prompt::kNews, "\r"},
      {prompt::kBank, "250\r"},
      {prompt::kMenu, "Q"},
      {prompt::kLastMonth, "N"},
  });

  EXPECT_EQ(rig.Run(""), kVisitOver);

  ASSERT_EQ(rig.links.requests.size(), 1u);
  EXPECT_EQ(rig.links.requests[0].port, "COM2:");
  EXPECT_EQ(rig.links.requests[0].speed, 19200);
  EXPECT_EQ(rig.links.requests[0].description, "COM2:19200, N,8,1,CS7000,DS7000,CD7000,DT");

  // The caller sees the visit in its fixed order, with no initiation for a returning player.
  const std::string& caller = rig.Caller();
  const std::string in_order[] = {
      // A ten-letter name: column 34 on row 2, its first three letters at column 30 on row 3.
      "\x1b[2;34H\x1b[1;37;41mJOHN SMITH\x1b[3;30H\x1b[0;30;41mJOH",
      "\x1b[24;1H\x1b[0;5;30;47m\x1b[2K   " + prompt::kSound + "\x1b[0m",
      "\x1b[24;31H\x1b[1;37;40m< Enter to Proceed >",
      "Hello and Welcome to the First National Bank.. How may I help you?",
      "You currently have $ 1000 in your account..",
      prompt::kMenu,
      prompt::kLastMonth,
      "-Returni",
  };
  std::size_t at = 0;
  for (const std::string& text : in_order) {
    const std::size_t found = caller.find(text, at);
    ASSERT_NE(found, std::string::npos) << text;
    at = found + text.size();
  }
  EXPECT_EQ(caller.find("ROOKIE PLAYER INITIATION"), std::string::npos);
  // The status line is the sysop's alone: speed factor 4 at 19200, 45 of the 60 minutes.
  EXPECT_EQ(caller.find("[F2]END"), std::string::npos);
  EXPECT_NE(rig.Console().find(" SMITTY 19200 COM2: GR  [F2]END DF4"), std::string::npos);
  EXPECT_NE(rig.Console().find("TIME: 45 "), std::string::npos);

  // $250 on hand and $750 in the bank; no spins today; the other player untouched.
  EXPECT_EQ(rig.Read("Player.$$$"),
            "12-01-1994\r\n"
            "JANE ROE,LUCKY JANE, 25300, 212, 0,12-08-1994,Y\r\n"
            "JOHN SMITH,SMITTY, 1000, 35, 0," +
                kVisitDay + ",N\r\n");
}

TEST(WholeVisit, ADorinfoCallerWithoutGraphicsIsRefusedAndHisRecordLeftAlone) {
  VisitRig rig("dorinfo");
  rig.Write("CORVREEL.CFG", Config().DropFile("DORINFO1.DEF").Text());
  rig.Write("DORINFO1.DEF", Dorinfo("COM1", "38400 BAUD,N,8,1", "John", "Smith", "0", "30"));
  rig.Write("Player.$$$", kJohnAndJane);

  EXPECT_EQ(rig.Run(""), kVisitOver);

  const std::string rule(77, '\xc4');
  EXPECT_EQ(rig.Caller(), "\n\r\xda" + rule +
                              "\xbf\n\r"
                              "\xb3    We're Sorry. ANSI Graphics Mode is required to play this "
                              "Door Game...    \xb3\n\r"
                              "\xb3    If it is possible to change Graphics Modes, Please do, and "
                              "try again.    \xb3\n\r"
                              "\xb3                         - RETURNING YOU TO THE BBS -           "
                              "             \xb3\n\r"
                              "\xc0" +
                              rule + "\xd9\x1b[0m\n\r\n\r");
  ASSERT_EQ(rig.links.requests.size(), 1u);
  EXPECT_EQ(rig.links.requests[0].port, "COM1:");
  EXPECT_EQ(rig.Read("Player.$$$"), kJohnAndJane);
}

TEST(WholeVisit, F2InTheBankEndsTheVisitWithThePlayerFileAsItWas) {
  VisitRig rig("f2");
  ReturningCaller(rig);
  rig.person.Answers({
      {prompt::kSound, "\r"},
      {prompt::kNews, "\r"},
      {prompt::kBank, "2"},
      {"", kF2, true},
  });

  EXPECT_EQ(rig.Run(""), kVisitOver);

  // Both screens back to white on black; no goodbye, and the $1000 of the new day never stored.
  const std::string reset = "\x1b[0;37;40m";
  EXPECT_EQ(rig.Caller().substr(rig.Caller().size() - reset.size()), reset);
  EXPECT_EQ(rig.Caller().find("-Returni"), std::string::npos);
  EXPECT_TRUE(rig.machine.link.closed);
  EXPECT_EQ(rig.Read("Player.$$$"), kJohnAndJane);
  EXPECT_FALSE(rig.Has("Dorerror.dat"));
}

// A caller who stops answering at the machine: idle for 300 seconds with 45 minutes left, or
// out of time with one minute left. Either way the visit is saved.
TEST(WholeVisit, ACallerWhoFallsSilentIsSavedWhenTheVisitTimesOut) {
  struct Case {
    const char* name;
    const char* minutes_left;
    std::string notice;
    bool scoreboard;  // the visit-time end takes the quit key's way, by the scoreboard
    double seconds;   // when the visit ends
  };
  const Case cases[] = {
      {"idle", "45", "\x1b[23;30H\x1b[1;33;41m  Keyboard Time Out!  \x1b[0m", false, 300},
      {"time up", "1", "\x1b[23;28H\x1b[1;33;41m Your time has Expired! \x1b[0m", true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitRig rig(c.name);
    ReturningCaller(rig);
    rig.Write("DOOR.SYS", DoorSys("COM2:", "19200", "John Smith", c.minutes_left, "GR"));
    rig.person.Answers({
        {prompt::kSound, "\r"},
        {prompt::kNews, "\r"},
        {prompt::kBank, "300\r"},
    });

    EXPECT_EQ(rig.Run(""), kVisitOver);

    const std::string& caller = rig.Caller();
    EXPECT_NE(caller.find(prompt::kMenu), std::string::npos);
    EXPECT_NE(caller.find(c.notice), std::string::npos);
    EXPECT_EQ(caller.find(prompt::kLastMonth) != std::string::npos, c.scoreboard);
    // The goodbye takes four seconds after the end; the clock tells which end came first.
    EXPECT_GE(rig.machine.clock.Monotonic(), c.seconds);
    EXPECT_LT(rig.machine.clock.Monotonic(), c.seconds + 10);
    // $300 on hand and $700 in the bank.
    EXPECT_EQ(rig.Read("Player.$$$"),
              "12-01-1994\r\n"
              "JANE ROE,LUCKY JANE, 25300, 212, 0,12-08-1994,Y\r\n"
              "JOHN SMITH,SMITTY, 1000, 35, 0," +
                  kVisitDay + ",N\r\n");
  }
}

// A caller who never answers the sound prompt: the visit times out there, before the player
// file is read, and still says goodbye; nothing is stored.
TEST(WholeVisit, ACallerSilentAtTheOpeningScreensIsSaidGoodbyeAndNothingStored) {
  VisitRig rig("silent-start");
  ReturningCaller(rig);

  EXPECT_EQ(rig.Run(""), kVisitOver);

  const std::string& caller = rig.Caller();
  EXPECT_NE(caller.find("Keyboard Time Out!"), std::string::npos);
  EXPECT_NE(caller.find("-Returni"), std::string::npos);
  EXPECT_NE(caller.find("CORVANTA  REELS"), std::string::npos);
  EXPECT_EQ(rig.Read("Player.$$$"), kJohnAndJane);
}

}  // namespace
}  // namespace corvreel