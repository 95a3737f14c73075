/*
 * Checks how start-up reads the game's configuration: which file a command line names, how raw
 * text splits into lines, and how ReadConfig turns six lines into door state or ends the program.
 * The fixture writes the text to CORVREEL.CFG in the test directory and points the state at it.
 * EndStatus runs a step and turns a ProgramEnd into its status, so refusals and normal returns
 * compare as numbers. Refusals print a console message after the screen clear, while a file too
 * short to read surfaces as a Failure instead.
 */
#include "handover/config.h"

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::WriteFile;

// ANSI clear-screen then cursor-home; ReadConfig writes it to the console before anything else in
// every test here, even when the file is missing.
constexpr std::string_view kClearLocal = "\x1b[2J\x1b[1;1H";

// A "/L" anywhere sends the file back to the default CORVREEL.CFG, but the visit is local only
// when "/L", in either case, is the whole line; otherwise the line with its leading blanks dropped
// is the file name.
TEST(ConfigFileChoice, SlashLAnywhereTakesTheDefaultFileOnlyExactlySlashLIsLocal) {
  struct {
    std::string command_line;
    std::string file;
    bool local;
  } cases[] = {
      {"", "CORVREEL.CFG", false},
      {"/L", "CORVREEL.CFG", true},
      {"/l", "CORVREEL.CFG", true},
      {"MYCFG.CFG", "MYCFG.CFG", false},
      {"MYCFG.CFG /L", "CORVREEL.CFG", false},
      {"/L MORE", "CORVREEL.CFG", false},
      {"  nodes/one.cfg", "nodes/one.cfg", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseConfigFile(c.command_line), c.file) << c.command_line;
    EXPECT_EQ(IsLocalCommand(c.command_line), c.local) << c.command_line;
  }
}

TEST(TextLines, LinesEndAtCrLfLfOrCrAndTheEndOfFileByte) {
  using Lines = std::vector<std::string>;
  struct {
    std::string content;
    Lines lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},
      {"A\n\nB\n", {"A", "", "B"}},
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\r\n\x1aNOT READ\r\n", {"A"}},
      {"", {}},
  };
  // A terminator at the very end adds no empty line, and the 0x1A byte drops everything after it.
  for (const auto& c : cases) EXPECT_EQ(TextFileLines(c.content), c.lines) << c.content;
}

struct ConfigTest : DoorTest {
  ConfigTest() { state.ConfigFile = "CORVREEL.CFG"; }
  void Config(const std::string& text) { WriteFile(dir / "CORVREEL.CFG", text); }
  // The program's exit status when `step` ends it; -1 when the step returns.
  template <typename Step>
  int EndStatus(Step step) {
    // Only ProgramEnd is caught, so a Failure thrown by the step passes through to the test.
    try {
      step();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }
};

TEST_F(ConfigTest, SixValuesFillTheDoorFields) {
  // The third value is read past its leading blanks and up to the text that follows it; the sixth
  // comes back in capitals.
  Config("/bbs/node 1,a/DOOR.SYS\n30.5\n  50 spins\n1\n5\n02e8\n");
  ReadConfig(door);
  EXPECT_EQ(state.DropFile, "/bbs/node 1,a/DOOR.SYS");  // the whole line, commas and all
  EXPECT_FLOAT_EQ(state.MinutesAllowed, 30.5f);
  EXPECT_FLOAT_EQ(state.TurnsPerDay, 50.0f);
  EXPECT_FLOAT_EQ(state.ConfigValue4, 1.0f);
  EXPECT_EQ(state.IrqSpec, "5");
  EXPECT_EQ(state.PortAddress, "02E8");
  EXPECT_EQ(state.CurrentFile, "CORVREEL.CFG");
  EXPECT_EQ(Console(), kClearLocal);
}

TEST_F(ConfigTest, TheShippedSampleWithCrLfAndEmptyPortLinesReads) {
  // Empty fifth and sixth lines are accepted and leave the IRQ and the address empty.
  Config("DOOR.SYS\r\n60\r\n50\r\n1\r\n\r\n\r\n");
  ReadConfig(door);
  EXPECT_EQ(state.DropFile, "DOOR.SYS");
  EXPECT_FLOAT_EQ(state.MinutesAllowed, 60.0f);
  EXPECT_EQ(state.IrqSpec, "");
  EXPECT_EQ(state.PortAddress, "");
}

TEST_F(ConfigTest, AMissingFileIsToldOnTheSysopsScreenAndEndsTheProgram) {
  state.ConfigFile = "MYCFG.CFG";
  EXPECT_EQ(EndStatus([&] { ReadConfig(door); }), kStartRefused);
  EXPECT_EQ(Console(), std::string(kClearLocal) +
                           "Cannot find MYCFG.CFG. Please check your Game Directory.. "
                           "Terminating..\r\n");
  // The message goes only to the sysop's console; nothing reaches the caller.
  EXPECT_EQ(Caller(), "");
}

TEST_F(ConfigTest, IrqMustLieFromTwoToFifteen) {
  struct {
    std::string irq;
    bool refused;
  } cases[] = {{"", false}, {"2", false}, {"15", false}, {"1", true}, {"16", true}, {"X", true}};
  for (const auto& c : cases) {
    Forget();
    Config("DOOR.SYS\n60\n50\n1\n" + c.irq + "\n\n");
    const int status = EndStatus([&] { ReadConfig(door); });
    EXPECT_EQ(status, c.refused ? kStartRefused : -1) << c.irq;
    const std::string message =
        c.refused ? "IMPROPER IRQ SPECIFIED IN .CFG FILE.. Terminating..\r\n" : "";
    EXPECT_EQ(Console(), std::string(kClearLocal) + message) << c.irq;
  }
}

// Five lines are one short, so the sixth read throws a Failure that names the file rather than
// ending the program.
TEST_F(ConfigTest, AFileOfFewerThanSixLinesIsAReadPastItsEnd) {
  Config("DOOR.SYS\n60\n50\n1\n\n");
  try {
    ReadConfig(door);
    FAIL() << "read past the end";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::kInputPastEnd);
    EXPECT_EQ(failure.device, "CORVREEL.CFG");
  }
}

// An empty drop-file line is refused only when the command line gives no drop file; one given
// there replaces the file's. Zero in any of the three numbers, or text that does not read as a
// number, is refused with the same message.
TEST_F(ConfigTest, NoDropFileAndZeroOrUnreadableValuesAreRefused) {
  struct {
    std::string config;
    std::string drop_file_option;
    bool refused;
  } cases[] = {
      {"DOOR.SYS\n60\n50\n1\n\n\n", "", false},       {"\n60\n50\n1\n\n\n", "", true},
      {"\n60\n50\n1\n\n\n", "NODE2/DOOR.SYS", false},  // the command line names it
      {"DOOR.SYS\n0\n50\n1\n\n\n", "", true},         {"DOOR.SYS\n60\n0\n1\n\n\n", "", true},
      {"DOOR.SYS\n60\n50\n0\n\n\n", "", true},        {"DOOR.SYS\nsixty\n50\n1\n\n\n", "", true},
      {"DOOR.SYS\n1E999\n50\n1\n\n\n", "", true},  // too large to hold: no limit at all
  };
  for (const auto& c : cases) {
    Forget();
    Config(c.config);
    EXPECT_EQ(EndStatus([&] { ReadConfig(door, c.drop_file_option); }),
              c.refused ? kStartRefused : -1)
        << c.config;
    EXPECT_EQ(Console(),
              std::string(kClearLocal) +
                  (c.refused ? "Incorrect or no configuration available.. Terminating...\r\n" : ""))
        << c.config;
    // Only a read that went on leaves a drop file to check.
    if (!c.refused) {
      EXPECT_EQ(state.DropFile, c.drop_file_option.empty() ? "DOOR.SYS" : c.drop_file_option);
    }
  }
}

}  // namespace
}  // namespace corvreel
