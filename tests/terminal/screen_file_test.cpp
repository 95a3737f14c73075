/*
 * Checks ShowScreenFile and RequireAnsi through the DoorTest fixture, comparing what reaches the
 * caller's line (Caller) with what the local console shows (Console). Every shown file is preceded
 * by the same bright-white-on-blue colour sequence.
 */
#include "terminal/screen_file.h"

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::WriteFile;

TEST_F(DoorTest, ScreenFileLinesReachTheCallerAsLineLfCrCr) {
  // The 0x1A byte ends the text, so nothing after it is sent.
  WriteFile(dir / "NEWS.IMG", "ONE\r\nTWO\r\n\x1aIGNORED\r\n");
  ShowScreenFile(door, "NEWS.IMG", "N");
  // Each line reaches the caller ending in LF CR CR, while the console gets CR LF.
  EXPECT_EQ(Caller(), "\x1b[1;37;44mONE\n\r\rTWO\n\r\r");
  EXPECT_EQ(Console(), "\x1b[1;37;44mONE\r\nTWO\r\n");
}

TEST_F(DoorTest, ScreenFileWithLfLineEndsDrawsLineUnderLine) {
  // Saved by a Linux editor: LF alone ends each line, as CR LF does; a blank line stays one.
  WriteFile(dir / "NEWS.IMG", "\x1b[1;1HONE\n\nTWO\r\nTHREE\n");
  ShowScreenFile(door, "NEWS.IMG", "N");
  // The empty line between ONE and TWO still produces its own LF CR CR.
  EXPECT_EQ(Caller(), "\x1b[1;37;44m\x1b[1;1HONE\n\r\r\n\r\rTWO\n\r\rTHREE\n\r\r");
  EXPECT_EQ(Console(), "\x1b[1;37;44m\x1b[1;1HONE\r\n\r\nTWO\r\nTHREE\r\n");
}

TEST_F(DoorTest, ClearingScreenFileClearsBothScreensFirst) {
  WriteFile(dir / "EMPTY.IMG", "");
  ShowScreenFile(door, "EMPTY.IMG", "Y");
  // With clear set to "Y", the clear-screen sequence comes before the colour, followed by a lone
  // CR for the caller and CR LF for the console.
  EXPECT_EQ(Caller(), "\x1b[2J\r\x1b[1;37;44m");
  EXPECT_EQ(Console(), "\x1b[2J\r\n\x1b[1;37;44m");
}

TEST_F(DoorTest, ScreenFileIsFoundWhateverTheCaseOfItsName) {
  WriteFile(dir / "corvreel.ins", "KEYS\r\n");
  ShowScreenFile(door, "CORVREEL.INS", "N");
  EXPECT_EQ(Caller(), "\x1b[1;37;44mKEYS\n\r\r");
  // CurrentFile keeps the name as asked, not the lowercase name on disk.
  EXPECT_EQ(state.CurrentFile, "CORVREEL.INS");
}

TEST_F(DoorTest, LastLineWithoutLineEndIsSentWhole) {
  WriteFile(dir / "A.IMG", "END");
  ShowScreenFile(door, "A.IMG", "N");
  EXPECT_EQ(Caller(), "\x1b[1;37;44mEND\n\r\r");
}

TEST_F(DoorTest, MissingScreenFileIsReportedToTheSysopOnly) {
  ShowScreenFile(door, "CORVREEL.IMG", "Y");
  EXPECT_EQ(Caller(), "");
  EXPECT_EQ(Console(), "No CORVREEL.IMG File in this directory. \r\n");
}

TEST_F(DoorTest, LocalScreenFileWritesNothingToTheLine) {
  MakeLocal();
  WriteFile(dir / "A.IMG", "X\r\n");
  ShowScreenFile(door, "A.IMG", "Y");
  // In local mode the link gets no bytes, yet the console still shows the clear and the text.
  EXPECT_EQ(machine.link.sent, "");
  EXPECT_EQ(Console(), "\x1b[2J\r\n\x1b[1;37;44mX\r\n");
}

TEST_F(DoorTest, AnsiCheckPassesOnlyGR) {
  state.Graphics = "GR";
  RequireAnsi(door);
  EXPECT_EQ(Caller(), "");
  // The match is exact: lowercase "gr" and the empty string both end the program.
  for (const char* refused : {"NG", "gr", ""}) {
    state.Graphics = refused;
    EXPECT_THROW(RequireAnsi(door), ProgramEnd) << refused;
  }
}

TEST_F(DoorTest, AnsiCheckTellsTheCallerInABox) {
  state.Graphics = "NG";
  EXPECT_THROW(RequireAnsi(door), ProgramEnd);
  const std::string shown = Caller();
  const std::string top = "\n\r\xda" + std::string(77, '\xc4') + "\xbf\n\r";
  EXPECT_EQ(shown.substr(0, top.size()), top);
  EXPECT_NE(shown.find("\xb3    We're Sorry. ANSI Graphics Mode is required to play this Door "
                       "Game...    \xb3\n\r"),
            std::string::npos);
  const std::string bottom = "\xc0" + std::string(77, '\xc4') + "\xd9\x1b[0m\n\r\n\r";
  EXPECT_EQ(shown.substr(shown.size() - bottom.size()), bottom);
  // The box has three body lines, each 79 characters wide plus LF CR.
  EXPECT_EQ(shown.size(), top.size() + 3 * (79 + 2) + bottom.size());
  EXPECT_EQ(Console(), shown);
}

}  // namespace
}  // namespace corvreel
