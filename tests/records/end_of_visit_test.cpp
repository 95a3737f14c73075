// The close of a visit on the screens: the goodbye box, and the sysop's closing box.
#include "records/end_of_visit.h"

#include <gtest/gtest.h>

#include "records_fixture.h"

namespace corvreel {
namespace {

using testing::AnsiScreen;
using testing::RecordsTest;

using EndOfVisitTest = RecordsTest;

// SayGoodbye ends the program by throwing ProgramEnd, so the closing box is checked afterwards as
// the tail of everything the console was sent.
TEST_F(EndOfVisitTest, ClosingBoxOnTheSysopsScreen) {
  EXPECT_THROW(SayGoodbye(door, GoodbyeNotice::kIdle), ProgramEnd);
  const std::string top =
      std::string(7, ' ') + "\xda" + std::string(63, '\xc4') + "\xbf" + std::string(8, ' ');
  const std::string middle =
      " \xb3\xb3\xb3\xba\xba\xba\xb3 Thank you for choosing another quality product from "
      "Norvalith \xb3\xba\xba\xba\xb3\xb3\xb3  ";
  const std::string bottom =
      std::string(7, ' ') + "\xc0" + std::string(63, '\xc4') + "\xd9" + std::string(8, ' ');
  // The literal middle line is measured because, like the built top and bottom lines (7 + 1 + 63 +
  // 1 + 8 = 80), it must fill exactly one 80-column row.
  ASSERT_EQ(middle.size(), 80u);
  const std::string closing = "\x1b[1;33;40m\x1b[20;1H\r\n" + top + middle + bottom +
                              "\r\n\x1b[0;37;40m\x1b[25;1H\r\n\x1b[K";
  const std::string shown = Console();
  // Checking the size first keeps substr from throwing if the console got less than the closing
  // box.
  ASSERT_GE(shown.size(), closing.size());
  EXPECT_EQ(shown.substr(shown.size() - closing.size()), closing);
}

// The box is read from state.GoodbyeScreen, not from the console.
TEST_F(EndOfVisitTest, GoodbyeBoxIsARedFrameWithAShadow) {
  const std::string& box = state.GoodbyeScreen;
  const std::string start =
      "\x1b[H\x1b[2;1H\x1b[3;1H\x1b[4;1H\x1b[5;1H\x1b[6;1H\x1b[7;1H\x1b[8;1H\x1b[9;1H\x1b[18C";
  EXPECT_EQ(box.substr(0, start.size()), start);
  // The raw text is searched with the colour change inside the words; a plain search for the words
  // would not find them.
  EXPECT_NE(box.find("-Returni\x1b[1;37;41mng you to the BBS-"), std::string::npos);
  EXPECT_NE(box.find("Th\x1b[1;37;41mank You for playing Norvalith's"), std::string::npos);
  // Text takes the row first and an inclusive column range (19 to 61 is 43 cells), while At takes
  // the column first.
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
  // By the ANSI codes, 30 is black text and 41 a red background; the inner loop runs only for rows
  // 10 to 12, inside the frame.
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
  // The shadow sits one column right of the frame and one row lower, rows 10 to 13.
  for (int row = 10; row <= 13; ++row) {
    EXPECT_EQ(screen.At(62, row).glyph, '\xdb');
    EXPECT_EQ(screen.At(62, row).foreground, 30);
  }
  // Columns 24 to 63 span 40 cells: 38 shadow cells from 25 to 62, with '\0' at both ends.
  EXPECT_EQ(screen.Text(14, 24, 63), std::string(1, '\0') + std::string(38, '\xdf') + '\0');
  EXPECT_EQ(screen.At(25, 14).foreground, 30);
  EXPECT_EQ(screen.row(), 16);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(box.substr(box.size() - 4), "\x1b[0m");
}

}  // namespace
}  // namespace corvreel
