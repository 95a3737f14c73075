// The caller's window where the door runs on a pseudo-terminal the BBS sized to the caller and
// sizes again when the caller's window changes (the system's SIGWINCH): the built program on a
// real pseudo-terminal, the caller's screen drawn by a terminal emulator of that size.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "links/real_line_fixture.h"
#include "terminal/caller_terminal.h"
#include "vterm_screen.h"

namespace corvreel::testing::links {
namespace {

// The processor time the process has used, in seconds (user and system).
double ProcessorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int at = 3; fields >> field && at <= 15; ++at) {
    if (at == 14 || at == 15) ticks += std::stol(field);
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(PseudoTerminalWindow, ANarrowWindowIsToldItsRowsStayInItAndAChangeRedraws) {
  const fs::path dir = GameDir("window", "COM1");
  DoorProcess door(dir, StdioSettings(dir));
  const winsize narrow{25, 64, 0, 0};
  const int master = door.StartOnPseudoTerminal(&narrow);
  Terminal caller(master);

  // Told at the first prompt, once.
  ASSERT_TRUE(caller.Await(std::string(kSmallWindowNotice))) << caller.Tail();
  const std::size_t notice = caller.received.find(kSmallWindowNotice);
  // What came before it, on the caller's 64 columns, is the 80-column screen cut at its edge:
  // no row wrapped onto the next. (The last column shows what was written last in it, the row's
  // end, as on any terminal that cuts lines.)
  VtermScreen cut(false, 25, 64);
  VtermScreen whole(false, 25, 80);
  cut.Feed(caller.received.substr(0, notice));
  whole.Feed(caller.received.substr(0, notice));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(cut.Row(row).substr(0, 63), whole.Row(row).substr(0, 63)) << "row " << row;
  }

  // Wider than the screens: lines wrap again and the screen is drawn again.
  caller.Mark();
  const winsize wide{30, 100, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &wide), 0);
  ASSERT_TRUE(caller.Await("\x1b[?7h\x1b[0m\x1b[2J")) << caller.Tail();
  // A change that woke the door leaves it asleep: no wait spins on it.
  const double before = ProcessorSeconds(door.pid());
  usleep(1000 * 1000);
  EXPECT_LT(ProcessorSeconds(door.pid()) - before, 0.1);

  // Narrow again: the rows cut at the edge again, the screen drawn again, nothing told twice.
  caller.Mark();
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &narrow), 0);
  ASSERT_TRUE(caller.Await("\x1b[?7l\x1b[0m\x1b[2J")) << caller.Tail();

  // The visit goes on to its end; the BBS gets its terminal back wrapping lines.
  caller.Mark();
  ASSERT_TRUE(caller.Play(kWholeVisit));
  EXPECT_TRUE(caller.Await("ng you to the BBS-"));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);
  for (pollfd more{master, POLLIN, 0}; poll(&more, 1, 300) == 1;) {
    char block[4096];
    const ssize_t got = read(master, block, sizeof block);
    if (got <= 0) break;
    caller.received.append(block, static_cast<std::size_t>(got));
  }
  EXPECT_GT(caller.received.rfind("\x1b[?7h"), caller.received.rfind("\x1b[?7l"));
  EXPECT_EQ(caller.received.find(kSmallWindowNotice, notice + 1), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  close(master);
}

}  // namespace
}  // namespace corvreel::testing::links
