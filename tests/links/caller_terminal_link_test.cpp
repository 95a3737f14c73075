// The built program asking the caller's terminal over standard I/O, as a BBS runs it: a terminal
// that answers as UTF-8 gets the whole visit in UTF-8 and no tune's letters; one that never
// answers gets code page 437 and no music, a second later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

const std::string kQuestion = "\x1b[0c\x1b[6n\xef\xbb\xbf\x1b[6n";

struct AutoOverStandardIo : ::testing::Test {
  fs::path dir = GameDir("auto", "COM1");
  DoorProcess door{dir,
                   {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "console.txt").string(),
                    "CORVREEL_CALLER_CHARSET=auto", "CORVREEL_MUSIC=auto"}};
  int line = door.StartOnPseudoTerminal();
  Terminal caller{line};
  ~AutoOverStandardIo() override { close(line); }
};

TEST_F(AutoOverStandardIo, AUtf8TerminalGetsTheVisitInUtf8AndNoTuneLetters) {
  ASSERT_TRUE(caller.Await(kQuestion));
  // A UTF-8 terminal: its cursor stayed in column 1.
  caller.Send("\x1b[?62;22c\x1b[7;1R\x1b[7;1R");
  EXPECT_TRUE(caller.Play(kWholeVisit));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  const std::string& shown = caller.received;
  EXPECT_NE(shown.find("\xe2\x96\x84"), std::string::npos);  // ▄ of the first screen
  EXPECT_EQ(shown.find("\xdc"), std::string::npos);          // not as code page 437
  EXPECT_EQ(shown.find("\x1b[M"), std::string::npos);        // no tune at all
  EXPECT_NE(shown.find("\x1b[24;1H\r"), std::string::npos);  // where one would have played
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
}

TEST_F(AutoOverStandardIo, ATerminalThatNeverAnswersGetsCodePage437AndNoMusic) {
  ASSERT_TRUE(caller.Await(kQuestion));
  EXPECT_TRUE(caller.Play(kWholeVisit));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  const std::string& shown = caller.received;
  EXPECT_NE(shown.find("\xdc"), std::string::npos);
  EXPECT_EQ(shown.find("\xe2\x96\x84"), std::string::npos);
  EXPECT_EQ(shown.find("\x1b[M"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[24;1H\r"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
}

}  // namespace
}  // namespace corvreel::testing::links
