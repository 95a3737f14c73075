// Whole visits, from the command line to the program's end, on a fake machine.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text_shape.h"
#include "visit_fixture.h"

namespace corvreel {
namespace {

using testing::Answer;
using testing::Config;
using testing::DoorSys;
using testing::Dorinfo;
using testing::FitsShape;
using testing::kDigits;
using testing::kF2;
using testing::Lines;
using testing::VisitRig;
namespace prompt = testing::prompt;

// Exit statuses as the sysop's notes give them.
constexpr int kVisitOver = 0;
constexpr int kRefused = 1;
constexpr int kFailed = 2;

// The fake machine's day.
const std::string kToday = "12-10-1994";

// Player.$$$ with a returning caller who last played yesterday with $400, and another player.
const std::string kPlayers =
    "12-01-1994\r\n"
    "JANE ROE,LUCKY JANE, 25300, 212, 0,12-08-1994,Y\r\n"
    "JOHN SMITH,SMITTY, 400, 35, 12,12-09-1994,N\r\n";

// A game directory for John Smith calling on COM2 at 19200 with 45 minutes left.
void ReturningCaller(VisitRig& rig) {
  rig.Write("CORVREEL.CFG", Config().Text());
  rig.Write("DOOR.SYS", DoorSys("COM2:", "19200", "John Smith", "45", "GR"));
  rig.Write("Player.$$$", kPlayers);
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
  EXPECT_EQ(rig.Read("Player.$$$"), kToday + "\r\nJANE DOE,ACE, " + std::to_string(cash + 600) +
                                        ", 3, 3," + kToday + ",N\r\n");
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
                kToday + ",N\r\n");
}

TEST(WholeVisit, ADorinfoCallerWithoutGraphicsIsRefusedAndHisRecordLeftAlone) {
  VisitRig rig("dorinfo");
  rig.Write("CORVREEL.CFG", Config().DropFile("DORINFO1.DEF").Text());
  rig.Write("DORINFO1.DEF", Dorinfo("COM1", "38400 BAUD,N,8,1", "John", "Smith", "0", "30"));
  rig.Write("Player.$$$", kPlayers);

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
  EXPECT_EQ(rig.Read("Player.$$$"), kPlayers);
}

// The command line chooses the configuration file, local mode and the drop file. The default
// configuration names DOOR.SYS, MYCFG.CFG names DORINFO1.DEF; a drop file on the command line
// takes the place of either. The sysop leaves at the first prompt with F2.
TEST(WholeVisit, TheCommandLineChoosesTheConfigurationLocalModeAndTheDropFile) {
  struct Case {
    const char* command_line;
    const char* drop_file;  // from --dropfile
    const char* caller;     // whose name the first screen shows
    const char* port;       // the line opened, none for a local visit
  };
  const Case cases[] = {
      {"", "", "DOOR CALLER", "COM1:"},
      {"/l", "", "SYSOP AT HOME", nullptr},
      {"MYCFG.CFG", "", "DORINFO CALLER", "COM2:"},
      {"MYCFG.CFG /L", "", "DOOR CALLER", "COM1:"},
      {"", "DORINFO1.DEF", "DORINFO CALLER", "COM2:"},
      {"MYCFG.CFG", "node3/door.sys", "NODE THREE", "COM3:"},
      {"NOLINE1.CFG", "DOOR.SYS", "DOOR CALLER", "COM1:"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    VisitRig rig("case" + std::to_string(n++));
    rig.Write("CORVREEL.CFG", Config().Text());
    rig.Write("MYCFG.CFG", Config().DropFile("DORINFO1.DEF").Text());
    rig.Write("NOLINE1.CFG", Config().DropFile("").Text());
    rig.Write("DOOR.SYS", DoorSys("COM1", "38400", "Door Caller", "60", "GR"));
    std::filesystem::create_directory(rig.dir / "node3");
    rig.Write("node3/door.sys", DoorSys("COM3", "38400", "Node Three", "60", "GR"));
    rig.Write("DORINFO1.DEF", Dorinfo("COM2", "38400", "Dorinfo", "Caller", "1", "60"));
    rig.Write("Player.$$$", kPlayers);
    rig.machine.keyboard.lines = {"sysop at home"};
    rig.person.Answers({{prompt::kSound, kF2, true}});

    EXPECT_EQ(rig.Run(c.command_line, c.drop_file), kVisitOver);

    EXPECT_NE(rig.Console().find("\x1b[1;37;41m" + std::string(c.caller)), std::string::npos);
    const bool local = c.port == nullptr;
    EXPECT_EQ(rig.Console().find("running in Local Mode.") != std::string::npos, local);
    EXPECT_EQ(rig.Caller().empty(), local);
    ASSERT_EQ(rig.links.requests.size(), local ? 0u : 1u);
    if (!local) {
      EXPECT_EQ(rig.links.requests[0].port, c.port);
    }
    EXPECT_EQ(rig.Read("Player.$$$"), kPlayers);
  }
}

// A configuration that stops the door, or a missing first screen: the message is the sysop's
// alone, and the caller hears nothing, not even once the line is open.
TEST(WholeVisit, EachStartUpRefusalIsToldOnTheSysopsScreenOnly) {
  const std::string kBadConfig = "Incorrect or no configuration available.. Terminating...\r\n";
  const std::string kBadIrq = "IMPROPER IRQ SPECIFIED IN .CFG FILE.. Terminating..\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> config;  // none: no CORVREEL.CFG at all
    std::string message;
    bool line_opened = false;
  };
  const Case cases[] = {
      {"missing", std::nullopt,
       "Cannot find CORVREEL.CFG. Please check your Game Directory.. Terminating..\r\n"},
      {"no drop file", Config().DropFile("").Text(), kBadConfig},
      {"no minutes", Config().Minutes("0").Text(), kBadConfig},
      {"no spins", Config().Turns("0").Text(), kBadConfig},
      {"fourth value 0", Config().Fourth("0").Text(), kBadConfig},
      {"irq 1", Config().Irq("1").Text(), kBadIrq},
      {"irq 16", Config().Irq("16").Text(), kBadIrq},
      {"three-character address", Config().Address("3F8").Text(),
       "---------------Error in GAME.CFG File--------------------\r\n"
       "Incorrectly specified NON-STANDARD Port Address in .CFG File..\r\n"
       "NON-STANDARD Port must be 4 HEX Digits. i.e. 03F8, 02E8 etc..\r\n"
       "Terminating Program..\r\n"},
      {"no first screen", Config().Text(), "No FIRST.IMG File in this directory. Terminating..\r\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitRig rig(c.name);
    if (c.config) rig.Write("CORVREEL.CFG", *c.config);
    if (c.line_opened) std::filesystem::remove(rig.dir / "FIRST.IMG");
    rig.Write("DOOR.SYS", DoorSys("COM2", "19200", "John Smith", "45", "GR"));
    rig.Write("Player.$$$", kPlayers);

    EXPECT_EQ(rig.Run(""), kRefused);

    EXPECT_NE(rig.Console().find(c.message), std::string::npos);
    EXPECT_EQ(rig.Caller(), "");
    EXPECT_EQ(rig.links.requests.size(), c.line_opened ? 1u : 0u);
    EXPECT_FALSE(rig.Has("Dorerror.dat"));
    EXPECT_EQ(rig.Read("Player.$$$"), kPlayers);
  }
}

// Failures that the error trap reports: the notice on the sysop's screen, a report in
// Dorerror.dat (its five classic lines, then the failure's words and where it was raised), and
// nothing saved.
TEST(WholeVisit, FailuresAtStartUpAreReportedInTheErrorLog) {
  struct Case {
    const char* name;
    std::string config;
    std::string port;    // DOOR.SYS line 1; empty: no DOOR.SYS at all
    std::string who;     // the report's second line
    std::string code;    // its third line: the code,
    std::string failed;  // and what failed, after the location number
    std::string last_file;
    std::string message;
    std::string words;      // the sixth line: the failure's own words,
    std::string raised_in;  // and the source file that raised it, before its line number
  };
  const Case cases[] = {
      {"COM10", Config().Text(), "COM10",
       kToday + " 10:00:00 JOHN SMITH  Mode:COM10:  Locked: 19200  Connect: 19200", "ERROR: 98 ",
       "DEV: COM10: MSR:  0 + 6 =  0 COM10:", "CONS:",
       "COM PORT IMPROPERLY DEFINED. CHECK DOOR.SYS OR DORINFOx.DEF FILE.",
       "the port name COM10: is not COM1: to COM4:", "handover/channels.cpp"},
      {"no drop file", Config().Text(), "",
       kToday + " 10:00:00   Mode:  Locked:   Connect: ", "ERROR: 53 ",
       "DEV: DOOR.SYS MSR:  0 + 6 =  0 ", "DOOR.SYS", "COULD NOT FIND A NEEDED FILE ON DISK.",
       "DOOR.SYS: No such file or directory", "handover/caller.cpp"},
      {"five lines", "DOOR.SYS\r\n60\r\n50\r\n1\r\n\r\n", "COM2",
       kToday + " 10:00:00   Mode:  Locked:   Connect: ", "ERROR: 62 ",
       "DEV: CORVREEL.CFG MSR:  0 + 6 =  0 ", "CORVREEL.CFG",
       "FILE CUT SHORT. PROGRAM TRIED TO READ A FILE THAT IS CORRUPTED OR EMPTY.",
       "CORVREEL.CFG has fewer than 6 lines", "handover/config.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitRig rig(c.name);
    rig.Write("CORVREEL.CFG", c.config);
    if (!c.port.empty()) rig.Write("DOOR.SYS", DoorSys(c.port, "19200", "John Smith", "45", "GR"));
    rig.Write("Player.$$$", kPlayers);

    EXPECT_EQ(rig.Run(""), kFailed);

    EXPECT_NE(rig.Console().find("\x1b[12;32H** FATAL ERROR **"), std::string::npos);
    EXPECT_EQ(rig.Caller(), "");
    EXPECT_TRUE(rig.links.requests.empty());
    EXPECT_EQ(rig.machine.speaker.beeps, 1);
    EXPECT_EQ(rig.Read("Player.$$$"), kPlayers);

    const std::vector<std::string> report = Lines(rig.Read("Dorerror.dat"));
    ASSERT_EQ(report.size(), 6u);
    EXPECT_EQ(report[0], "\xc4 CORVANTA REELS v2.0 " + std::string(56, '\xc4'));
    EXPECT_EQ(report[1], c.who);
    // The two location numbers name a place in the program; the rest of the line is fixed.
    EXPECT_TRUE(FitsShape(report[2], c.code + " LINE: " + kDigits + "  " + c.failed +
                                         " ProgCounter= " + kDigits + " "))
        << report[2];
    EXPECT_EQ(report[3], "LAST FILE: " + c.last_file);
    EXPECT_EQ(report[4], "* " + c.message + " *");
    EXPECT_TRUE(FitsShape(report[5], "WHAT: " + c.words + "  AT: " + c.raised_in + ":" + kDigits))
        << report[5];
  }
}

TEST(WholeVisit, DropFileFieldsReachTheErrorLogMadeSafe) {
  // Escape sequences and a bell in the port and speed lines would clear and ring the sysop's
  // screen when the log is shown; a bad port makes the door report them.
  VisitRig rig("unsafe-drop-file");
  rig.Write("CORVREEL.CFG", Config().Text());
  std::string drop = DoorSys("COM10\x1b[5m", "19200\x1b[2J\x07", "John Smith", "45", "GR");
  rig.Write("DOOR.SYS", drop);
  rig.Write("Player.$$$", kPlayers);

  EXPECT_EQ(rig.Run(""), kFailed);

  const std::string log = rig.Read("Dorerror.dat");
  const std::vector<std::string> report = Lines(log);
  ASSERT_EQ(report.size(), 6u);
  EXPECT_EQ(report[1], kToday +
                           " 10:00:00 JOHN SMITH  Mode:COM10 [5M:  Locked: 19200 [2J  "
                           "Connect: 19200 [2J");
  EXPECT_NE(report[2].find("DEV: COM10 [5M: MSR:"), std::string::npos) << report[2];
  for (const char c : log) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\n') << int(c);
  }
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
  EXPECT_EQ(rig.Read("Player.$$$"), kPlayers);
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
                  kToday + ",N\r\n");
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
  EXPECT_EQ(rig.Read("Player.$$$"), kPlayers);
}

}  // namespace
}  // namespace corvreel
