// Whole visits that end at start-up or soon after it: what the command line chooses, each refusal
// told to the sysop alone, and the failures the error trap writes to the error log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_shape.h"
#include "visit_fixture.h"

namespace corvreel {
namespace {

using testing::Config;
using testing::DoorSys;
using testing::Dorinfo;
using testing::FitsShape;
using testing::kDigits;
using testing::kF2;
using testing::kFailed;
using testing::kJohnAndJane;
using testing::kRefused;
using testing::kVisitDay;
using testing::kVisitOver;
using testing::Lines;
using testing::VisitRig;
namespace prompt = testing::prompt;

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
    rig.Write("Player.$$$", kJohnAndJane);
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
    EXPECT_EQ(rig.Read("Player.$$$"), kJohnAndJane);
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
    rig.Write("Player.$$$", kJohnAndJane);

    EXPECT_EQ(rig.Run(""), kRefused);

    EXPECT_NE(rig.Console().find(c.message), std::string::npos);
    EXPECT_EQ(rig.Caller(), "");
    EXPECT_EQ(rig.links.requests.size(), c.line_opened ? 1u : 0u);
    EXPECT_FALSE(rig.Has("Dorerror.dat"));
    EXPECT_EQ(rig.Read("Player.$$$"), kJohnAndJane);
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
       kVisitDay + " 10:00:00 JOHN SMITH  Mode:COM10:  Locked: 19200  Connect: 19200", "ERROR: 98 ",
       "DEV: COM10: MSR:  0 + 6 =  0 COM10:", "CONS:",
       "COM PORT IMPROPERLY DEFINED. CHECK DOOR.SYS OR DORINFOx.DEF FILE.",
       "the port name COM10: is not COM1: to COM4:", "handover/channels.cpp"},
      {"no drop file", Config().Text(), "",
       kVisitDay + " 10:00:00   Mode:  Locked:   Connect: ", "ERROR: 53 ",
       "DEV: DOOR.SYS MSR:  0 + 6 =  0 ", "DOOR.SYS", "COULD NOT FIND A NEEDED FILE ON DISK.",
       "DOOR.SYS: No such file or directory", "handover/caller.cpp"},
      {"five lines", "DOOR.SYS\r\n60\r\n50\r\n1\r\n\r\n", "COM2",
       kVisitDay + " 10:00:00   Mode:  Locked:   Connect: ", "ERROR: 62 ",
       "DEV: CORVREEL.CFG MSR:  0 + 6 =  0 ", "CORVREEL.CFG",
       "FILE CUT SHORT. PROGRAM TRIED TO READ A FILE THAT IS CORRUPTED OR EMPTY.",
       "CORVREEL.CFG has fewer than 6 lines", "handover/config.cpp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitRig rig(c.name);
    rig.Write("CORVREEL.CFG", c.config);
    if (!c.port.empty()) rig.Write("DOOR.SYS", DoorSys(c.port, "19200", "John Smith", "45", "GR"));
    rig.Write("Player.$$$", kJohnAndJane);

    EXPECT_EQ(rig.Run(""), kFailed);

    EXPECT_NE(rig.Console().find("\x1b[12;32H** FATAL ERROR **"), std::string::npos);
    EXPECT_EQ(rig.Caller(), "");
    EXPECT_TRUE(rig.links.requests.empty());
    EXPECT_EQ(rig.machine.speaker.beeps, 1);
    EXPECT_EQ(rig.Read("Player.$$$"), kJohnAndJane);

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
  rig.Write("Player.$$$", kJohnAndJane);

  EXPECT_EQ(rig.Run(""), kFailed);

  const std::string log = rig.Read("Dorerror.dat");
  const std::vector<std::string> report = Lines(log);
  ASSERT_EQ(report.size(), 6u);
  EXPECT_EQ(report[1], kVisitDay +
                           " 10:00:00 JOHN SMITH  Mode:COM10 [5M:  Locked: 19200 [2J  "
                           "Connect: 19200 [2J");
  EXPECT_NE(report[2].find("DEV: COM10 [5M: MSR:"), std::string::npos) << report[2];
  for (const char c : log) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\r' || c == '\n') << int(c);
  }
}

}  // namespace
}  // namespace corvreel
