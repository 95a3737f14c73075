// corvreel --check on the caller's side of a visit: the line a drop file hands over (a serial
// device, a socket, standard I/O), the sysop's console, and the settings of the door's environment,
// each named as the visit would take it.
#include "check/caller_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "check/check_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::CheckTest;
using testing::Config;
using testing::DoorSys;
using testing::ReadFile;
using testing::Snapshot;
using testing::WriteFile;

// The DOOR.SYS names the port as "COM2:" with its colon, gives 0 minutes and "NG" for graphics, so
// the caller's own notes make exactly two warnings while the link line is built from the
// CORVREEL_COM2 setting.
TEST_F(CheckTest, ASerialDeviceAndTheCallersNotesAreShown) {
  WriteFile(dir / "DOOR.SYS", DoorSys("COM2:", "2400", "Ann", "0", "NG"));
  // The link line must name both the device and the setting it came from, as the expected
  // "(CORVREEL_COM2=/dev/null)" shows.
  probe.variables["CORVREEL_COM2"] = "/dev/null";
  // Warnings do not make the check fail: the directory still counts as ready with both of them.
  EXPECT_EQ(Check(), kDirectoryReady);
  // Lines keeps the order of the output, and the whole vector is compared, so a third warning or a
  // change of order fails here.
  EXPECT_EQ(Lines("warning"),
            (std::vector<std::string>{
                "warning drop file DOOR.SYS: this caller has no ANSI graphics (\"NG\"), and such a "
                "caller is told so and sent back to the BBS.",
                "warning drop file DOOR.SYS: this caller has no minutes left, and such a visit "
                "ends at once."}));
  EXPECT_NE(output.find("ok      link: COM2: is /dev/null (CORVREEL_COM2=/dev/null): this user may "
                        "read and write it; opened at 2400 bits per second\n"),
            std::string::npos);
  // The last line sums up the warnings, so it must agree with the two found above.
  EXPECT_TRUE(output.ends_with("ready, with 2 warnings\n"));
}

// A DOOR32.SYS as hosts write it, with the given line type and handle.
std::string Door32(const std::string& type, const std::string& handle) {
  // Every field after the handle is fixed, so each case shares one caller line; the check reads
  // the name back in capitals and 45 as the minutes left (see the find on the drop file line
  // below).
  return type + "\r\n" + handle + "\r\n38400\r\nCorvanta BBS 1.0\r\n7\r\nJohn Smith\r\n" +
         "Smitty\r\n10\r\n45\r\n1\r\n2\r\n";
}

TEST_F(CheckTest, TheLineADoor32SysHandsOverIsNamed) {
  // The cases follow FakeProbe::HandedOver: a handle missing from probe.open, or open as a kind
  // its type does not fit, falls back to standard I/O; socket telnet defaults on unless SBBSNODE
  // is set, and CORVREEL_TELNET overrides in any letter case.
  struct {
    std::string type, handle;
    // std::less<> matches the type of probe.variables, so the map can be assigned to it whole in
    // the loop.
    std::map<std::string, std::string, std::less<>> variables;
    std::string link;  // the link's line
  } cases[] = {
      {"0",
       "0",
       {},
       "ok      link: DOOR32.SYS type 0, handle 0: the caller on the door's "
       "standard input and output, telnet off (the default)"},
      {"2",
       "-1",
       {},
       "ok      link: DOOR32.SYS type 2, handle -1: the caller on the door's "
       "standard input and output, telnet off (the default)"},
      {"2",
       "5",
       {},
       "ok      link: DOOR32.SYS type 2, handle 5: the caller's socket on "
       "descriptor 5, telnet on (the default)"},
      {"2",
       "5",
       {{"SBBSNODE", "/sbbs/node1/"}},
       "ok      link: DOOR32.SYS type 2, handle 5: the caller's socket on descriptor 5, telnet "
       "off (the default)"},
      {"2",
       "5",
       {{"CORVREEL_TELNET", "off"}},
       "ok      link: DOOR32.SYS type 2, handle 5: the caller's socket on descriptor 5, telnet "
       "off (CORVREEL_TELNET)"},
      {"2",
       "5",
       {{"CORVREEL_TELNET", "OFF"}},
       "ok      link: DOOR32.SYS type 2, handle 5: the caller's socket on descriptor 5, telnet "
       "off (CORVREEL_TELNET)"},
      {"1",
       "6",
       {},
       "ok      link: DOOR32.SYS type 1, handle 6: the caller's serial line on "
       "descriptor 6, as the BBS set it up"},
      {"2",
       "9",
       {},
       "note    link: DOOR32.SYS type 2, handle 9: descriptor 9 is not open, not a connected "
       "socket here, so a visit would take the caller on standard input and output."},
      {"1",
       "5",
       {},
       "note    link: DOOR32.SYS type 1, handle 5: descriptor 5 is not open, not a "
       "terminal here"},
  };
  // The configuration names the drop file in small letters, and the check shows that name beside
  // the reader it chose, "door32.sys (DOOR32.SYS)".
  WriteFile(dir / "CORVREEL.CFG", Config().DropFile("door32.sys").Text());
  // Handle 5 is a socket and 6 a terminal; 9 is absent, and 5 asked for as type 1 does not fit, so
  // both of those are reported as standard I/O.
  probe.open = {{5, HandedOverKind::kSocket}, {6, HandedOverKind::kTerminal}};
  for (const auto& c : cases) {
    // Each pass rewrites the same drop file and replaces the variables whole, so no case carries a
    // setting into the next.
    WriteFile(dir / "door32.sys", Door32(c.type, c.handle));
    probe.variables = c.variables;
    EXPECT_EQ(Check(), kDirectoryReady) << output;
    EXPECT_NE(output.find("ok      drop file door32.sys (DOOR32.SYS): caller \"JOHN SMITH\", 45 "
                          "minutes left, ANSI\n"),
              std::string::npos)
        << output;
    // The leading newline makes the expected text start a line, verdict word included, so "ok" and
    // "note" cases cannot match each other.
    EXPECT_NE(output.find("\n" + c.link), std::string::npos) << output;
  }
}

TEST_F(CheckTest, ASocketBesideATerminalOnStandardIoIsWarnedOf) {
  // A host that relays the caller through a pseudo-terminal may still name the socket.
  WriteFile(dir / "CORVREEL.CFG", Config().DropFile("door32.sys").Text());
  WriteFile(dir / "door32.sys", Door32("2", "5"));
  probe.open = {{5, HandedOverKind::kSocket}};
  // With a terminal on standard I/O as well as a socket named in DOOR32.SYS, the check warns once
  // and points to CORVREEL_LINE=stdio and DOOR.SYS.
  probe.terminal_stdio = true;
  Check();
  const std::vector<std::string> warnings = Lines("warning");
  // ASSERT rather than EXPECT, since warnings[0] below would read past an empty vector.
  ASSERT_EQ(warnings.size(), 1u) << output;
  EXPECT_NE(warnings[0].find("standard input and output are a terminal"), std::string::npos);
  EXPECT_NE(warnings[0].find("CORVREEL_LINE=stdio"), std::string::npos);
  EXPECT_NE(warnings[0].find("DOOR.SYS"), std::string::npos);
  // Without the terminal there is nothing to warn of.
  probe.terminal_stdio = false;
  // The fixture is unchanged except for the terminal; output is overwritten, so Lines reads only
  // this second run.
  Check();
  EXPECT_TRUE(Lines("warning").empty()) << output;
}

// With the caller on the socket, the sysop's screen is where CORVREEL_CONSOLE says, as over
// standard I/O: the setting is judged there too.
TEST_F(CheckTest, TheSysopsConsoleIsJudgedForACallerOnTheSocket) {
  WriteFile(dir / "CORVREEL.CFG", Config().DropFile("door32.sys").Text());
  WriteFile(dir / "door32.sys", Door32("2", "5"));
  probe.open = {{5, HandedOverKind::kSocket}};
  // With CORVREEL_CONSOLE unset the check gives only a note, and the directory stays ready.
  EXPECT_EQ(Check(), kDirectoryReady);
  EXPECT_NE(output.find("\nnote    CORVREEL_CONSOLE unset: your local screen goes nowhere while "
                        "the caller is on the socket\n"),
            std::string::npos)
      << output;
  // A path in a folder that does not exist cannot be written, which turns the note into a warning
  // without failing the check.
  probe.variables["CORVREEL_CONSOLE"] = "/no-such-folder/console";
  EXPECT_EQ(Check(), kDirectoryReady);
  const std::vector<std::string> warnings = Lines("warning");
  ASSERT_EQ(warnings.size(), 1u) << output;
  EXPECT_TRUE(warnings[0].starts_with(
      "warning CORVREEL_CONSOLE=/no-such-folder/console: this user may not write it"))
      << warnings[0];
}

// Every setting of the door's environment: a value the door does not take is named with the
// ones it does, and the door's own words pass in the letter case it takes them in.
TEST_F(CheckTest, EverySettingTheDoorDoesNotTakeIsNamedWithTheWordsItTakes) {
  struct Case {
    std::string name, value;
    std::string warning;  // empty: the value is taken
  };
  // The shared middle of each refusal; the text before it quotes the value as given.
  const std::string takes = "\": the door takes only ";
  // The cases show which words ignore letter case: STDIO, Off, UTF-8 and Cterm are taken, but UTF8
  // is refused for the console and STDIO for a port is read as a path that does not exist.
  const Case cases[] = {
      {"CORVREEL_LINE", "stdio", ""},
      {"CORVREEL_LINE", "STDIO", ""},
      {"CORVREEL_LINE", "bogus",
       "CORVREEL_LINE is \"bogus" + takes +
           "stdio, and keeps its "
           "default. Give stdio."},
      {"CORVREEL_TELNET", "Off", ""},
      {"CORVREEL_TELNET", "yes", "CORVREEL_TELNET is \"yes" + takes + "on or off"},
      {"CORVREEL_CONSOLE_CHARSET", "utf8", ""},
      {"CORVREEL_CONSOLE_CHARSET", "UTF8",
       "CORVREEL_CONSOLE_CHARSET is \"UTF8" + takes + "cp437 or utf8"},
      {"CORVREEL_CALLER_CHARSET", "UTF-8", ""},
      {"CORVREEL_CALLER_CHARSET", "latin1",
       "CORVREEL_CALLER_CHARSET is \"latin1" + takes + "cp437, utf8, utf-8 or auto"},
      {"CORVREEL_MUSIC", "Cterm", ""},
      {"CORVREEL_MUSIC", "bogus",
       "CORVREEL_MUSIC is \"bogus" + takes + "classic, bansi, cterm, off or auto"},
      {"CORVREEL_COM3", "stdio", ""},
      {"CORVREEL_COM3", "/dev/null", ""},
      {"CORVREEL_COM3", "STDIO",
       "CORVREEL_COM3 is \"STDIO\", which does not exist: the door takes stdio or a serial "
       "device such as /dev/ttyS2"},
      {"CORVREEL_COM4", "/etc/hostname",
       "CORVREEL_COM4 is \"/etc/hostname\", which is not a serial device: the door takes stdio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "=" + c.value);
    // Only one setting at a time; the fixture's DOOR.SYS on COM1 and the fake's default devices
    // stay as laid out.
    probe.variables = {{c.name, c.value}};
    // A refused value never stops the check: settings only warn.
    EXPECT_EQ(Check(), kDirectoryReady) << output;
    const std::vector<std::string> warnings = Lines("warning");
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << output;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << output;
      // starts_with, since some warnings go on past the shared text, as the CORVREEL_LINE case
      // does with its advice.
      EXPECT_TRUE(warnings[0].starts_with("warning " + c.warning)) << warnings[0];
    }
  }
}

// What a visit passes over without a word, which the sysop meant it to read: a line past the
// sixth, a setting of a name the door does not know (with the name meant), and a setting the
// caller's line does not read.
TEST_F(CheckTest, WhatAVisitPassesOverIsNamed) {
  struct Case {
    std::string what;
    std::function<void(CheckTest&)> spoil;
    std::string warning;  // the one warning; empty for none
    std::string note;     // a note there is too; empty for none
  };
  // The lambdas below capture d by reference; the case table lives only inside this test, so d
  // outlives every call.
  const fs::path& d = dir;
  // Writes a configuration naming DOOR32.SYS and a drop file of type 0, handle 0, so the caller is
  // on standard I/O and no serial port is read.
  const auto door32 = [&](const Config& config) {
    WriteFile(d / "CORVREEL.CFG", config.DropFile("DOOR32.SYS").Text());
    WriteFile(d / "DOOR32.SYS",
              "0\r\n0\r\n38400\r\nBBS\r\n1\r\nJohn Smith\r\nJohn\r\n100\r\n45\r\n1\r\n1\r\n");
  };
  // The shared reason a port setting goes unread under DOOR32.SYS, used by both the port address
  // warning and its note.
  const std::string not_read =
      ": not read, for the BBS hands the line over in DOOR32.SYS; only a "
      "serial port that DOOR.SYS or DORINFOx.DEF names reads it";
  const Case cases[] = {
      {"a seventh line",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().Text() + "YES\r\n"); },
       "configuration CORVREEL.CFG: line 7 (\"YES\") and any after it are not read: the door "
       "reads six lines, one value a line. A value there may belong on a line above.",
       ""},
      {"empty lines after the sixth",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().Text() + "\r\n  \r\n"); }, "", ""},
      {"a setting's name mistyped",
       [](CheckTest& t) {
         t.probe.variables = {{"CORVREEL_TELNTE", "on"}};
       },
       "CORVREEL_TELNTE is no setting of the door, which passes over it: did you mean "
       "CORVREEL_TELNET?",
       ""},
      {"a fifth port",
       [](CheckTest& t) {
         t.probe.variables = {{"CORVREEL_COM5", "stdio"}};
       },
       "CORVREEL_COM5 is no setting of the door, which passes over it: the ports are "
       "CORVREEL_COM1 to CORVREEL_COM4, and a drop file naming another is refused.",
       ""},
      {"a setting in small letters",
       [](CheckTest& t) {
         t.probe.variables = {{"corvreel_music", "off"}};
       },
       "corvreel_music is no setting of the door, which passes over it: the names are in "
       "capitals: CORVREEL_MUSIC.",
       ""},
      {"a name like none",
       [](CheckTest& t) {
         t.probe.variables = {{"CORVREEL_JACKPOT", "yes"}};
       },
       "CORVREEL_JACKPOT is no setting of the door, which passes over it: man 6 corvreel lists "
       "the settings.",
       ""},
      {"another program's setting",
       [](CheckTest& t) {
         // A name without the door's prefix draws no warning, while the prefix in small letters
         // does (the case above).
         t.probe.variables = {{"REELS_MODE", "x"}};
       },
       "", ""},
      {"a DOOR32.SYS with a port address no port would take",
       [&](CheckTest&) { door32(Config().Address("ZZ")); },
       "configuration line 6, the port address, \"ZZ\"" + not_read +
           ", and would stop the door there. Give four hexadecimal digits such as 02E8, or leave "
           "the line empty.",
       ""},
      {"a DOOR32.SYS with a port address and an IRQ",
       [&](CheckTest&) { door32(Config().Address("02E8").Irq("5")); }, "",
       "note    configuration line 6, the port address, \"02E8\"" + not_read},
      {"a DOOR32.SYS with CORVREEL_COM1 set",
       [&](CheckTest& t) {
         door32(Config());
         // Under DOOR32.SYS a port setting is only noted, not warned of, because the BBS hands the
         // line over.
         t.probe.variables = {{"CORVREEL_COM1", "stdio"}};
       },
       "", "note    CORVREEL_COM1=stdio: not read, for the BBS hands the line over in DOOR32.SYS"},
      {"DOOR.SYS on COM1 with a port address: read",
       [&](CheckTest&) { WriteFile(d / "CORVREEL.CFG", Config().Address("02E8").Text()); }, "", ""},
  };
  // A copy of the fixture's directory, taken once, that each case starts from.
  const fs::path pristine = testing::FreshDir("pristine");
  fs::copy(dir, pristine, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    // Restoring the copy undoes the previous case's changes to the configuration and drop files.
    fs::copy(pristine, dir, fs::copy_options::recursive);
    // A fresh probe drops variables set by the previous case's spoil.
    probe = testing::FakeProbe();
    // The spoil gets the fixture itself so it can set probe variables as well as write files.
    c.spoil(*this);
    EXPECT_EQ(Check(), kDirectoryReady) << output;
    const std::vector<std::string> warnings = Lines("warning");
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << output;
    } else {
      // Exact equality: one warning and no other.
      EXPECT_EQ(warnings, std::vector<std::string>{"warning " + c.warning}) << output;
    }
    if (!c.note.empty()) {
      EXPECT_NE(output.find(c.note), std::string::npos) << output;
    }
    // Where neither the note nor the warning speaks of "not read", that text must appear nowhere,
    // which catches it being given for a DOOR.SYS port that is read.
    if (c.note.empty() && c.warning.find("not read") == std::string::npos) {
      EXPECT_EQ(output.find("not read, for"), std::string::npos) << output;
    }
  }
}

TEST_F(CheckTest, TheBuiltProgramSeesTheSocketItInherits) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // inherited by the program
  // The drop file names pair[0] by number, which only means something to a process that inherited
  // it; the configuration is left as the fixture wrote it, and the drop file is named on the
  // command line with -D.
  WriteFile(dir / "door32.sys", Door32("2", std::to_string(pair[0])));
  const fs::path out = testing::FreshDir("out") / "check.txt";
  // The paths are single-quoted for the shell, and standard error joins standard output in
  // check.txt, so any message shows in the failure text.
  const std::string run = "cd '" + dir.string() + "' && " + std::string(CORVREEL_BINARY) +
                          " --check -D door32.sys >'" + out.string() + "' 2>&1";
  const int status = std::system(run.c_str());
  const std::string printed = ReadFile(out);
  // std::system returns a wait status, so the check must both exit normally and exit with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_NE(printed.find("ok      link: DOOR32.SYS type 2, handle " + std::to_string(pair[0]) +
                         ": the caller's socket on descriptor " + std::to_string(pair[0])),
            std::string::npos)
      << printed;
  // Both ends stay open through the run and are closed only once the program has finished.
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
}  // namespace corvreel
