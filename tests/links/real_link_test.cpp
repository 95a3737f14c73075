// The built program on real lines, as a BBS runs it, when a visit does not go its whole way: the
// caller hanging up on the door's standard I/O (a pseudo-terminal) or on a serial line (a socat
// pseudo-terminal pair), mistakes on the command line, the sysop's keys in a local visit, and a
// door that dies of a fault. The test plays the caller, pressing each key only once the screen
// shows that the game waits for it (the game drops type-ahead at every key wait). Whole visits
// on every kind of line: whole_visit_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// ------------------------------------------------------------------------------ standard I/O

TEST(StandardIo, HangingUpMidVisitEndsTheDoorAtOnceWithAReport) {
  struct Case {
    const char* name;
    std::function<void(int master, pid_t door)> hang_up;
  };
  const Case cases[] = {
      {"line closed", [](int master, pid_t) { close(master); }},
      {"SIGHUP", [](int, pid_t door) { kill(door, SIGHUP); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = GameDir(c.name, "COM1");
    DoorProcess door(dir, StdioSettings(dir));
    const int master = door.StartOnPseudoTerminal();
    Terminal caller(master);
    ASSERT_TRUE(caller.Play(kUpToTheBank));

    c.hang_up(master, door.pid());
    // Ends with the error trap's status well before a modem's 240 seconds.
    EXPECT_EQ(door.WaitForExit(kStepBound), 2);

    EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
    EXPECT_NE(ReadFile(dir / "console.txt").find("** LOST CARRIER **"), std::string::npos);
    // COM1's address is 3F8 (1016); after the hang-up only data-set-ready and clear-to-send.
    ExpectHangUpReport(dir, "COM1:", " 1016 + 6 =  48");
    if (std::string(c.name) != "line closed") close(master);
  }
}

// ------------------------------------------------------------------------------ serial line

struct SerialLineTest : ::testing::Test {
  fs::path dir = GameDir("game", "COM2");
  SocatLine line{dir};
  DoorProcess door{dir, {"CORVREEL_COM2=" + line.door_end.string()}};
  int modem = -1;

  void SetUp() override {
    ASSERT_TRUE(line.up()) << "socat is needed (scripts/deps installs it)";
    modem = OpenCallerEnd(line.caller_end);
    ASSERT_GE(modem, 0);
    door.StartDetached("console.txt");
  }
  void TearDown() override {
    if (modem >= 0) close(modem);
  }
};

TEST_F(SerialLineTest, KillingTheLineMidVisitEndsTheDoorAtOnceWithAReport) {
  Terminal caller(modem);
  ASSERT_TRUE(caller.Play(kUpToTheBank));

  line.Stop();
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  EXPECT_NE(ReadFile(dir / "console.txt").find("** LOST CARRIER **"), std::string::npos);
  // COM2's address is 2F8 (760); a line that is gone shows no modem lines at all.
  ExpectHangUpReport(dir, "COM2:", " 760 + 6 =  0");
}

// A serial caller who stops reading (a terminal that takes nothing more: a modem caller's
// Ctrl-S where the far end honours it does the same) is judged as on every line: once the
// door's output stands still for the modem's 7 seconds the caller is gone, "stopped reading", and
// the visit is kept as any hang-up keeps it, the spin played saved; never a fatal modem fault
// that undoes the visit.
TEST(SerialLine, ACallerWhoStopsReadingIsAHangUpThatKeepsThePlay) {
  const fs::path dir = GameDir("serial-stopped", "COM2");
  int caller_end = -1;
  int door_end = -1;
  ASSERT_EQ(openpty(&caller_end, &door_end, nullptr, nullptr, nullptr), 0);
  const std::string device = ttyname(door_end);
  DoorProcess door{dir, {"CORVREEL_COM2=" + device}};
  door.StartDetached("console.txt");
  close(door_end);
  Terminal caller(caller_end);
  ASSERT_TRUE(caller.Play({{prompt::kSound, "\r"},
                           {prompt::kNews, "\r"},
                           {prompt::kBank, "100\r"},
                           {prompt::kMenu, "M"},
                           {prompt::kMenu, "\r"}}));
  // From the pull of the handle nothing is read: the caller asks for the next machine again
  // and again (the keys typed in the spin are dropped, one in an event's box answers it).
  const auto stopped = SteadyClock::now();
  std::optional<int> status;
  while (!status && SteadyClock::now() - stopped < std::chrono::seconds(40)) {
    ASSERT_EQ(write(caller_end, "C", 1), 1);
    status = door.WaitForExit(0.2);
  }
  const double seconds = std::chrono::duration<double>(SteadyClock::now() - stopped).count();
  EXPECT_EQ(status, 2);
  EXPECT_LT(seconds, 30);  // the 7-s wait once the terminal's buffers are full, on a loaded machine
  const std::string players = ReadFile(dir / "Player.$$$");
  EXPECT_NE(players.find("JOHN SMITH,SMITTY, "), std::string::npos) << players;
  EXPECT_NE(players.find(", 36, 1," + DateText(0)), std::string::npos) << players;
  const std::string log = ReadFile(dir / "Dorerror.dat");
  EXPECT_NE(log.find("ERROR: 99 "), std::string::npos) << log;
  EXPECT_NE(log.find(device + " stopped reading"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(dir / "console.txt").find("** FATAL ERROR **"), std::string::npos);
  close(caller_end);
}

// ------------------------------------------------------------------------------ command line

// Asking the door how to run it, rightly or wrongly, changes nothing in the directory.
TEST(CommandLine, HelpAndMistakesLeaveAnEmptyDirectoryEmpty) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* output_file;
    const char* says;
  };
  const Case cases[] = {
      {{"--help"}, 0, "console.txt", "Usage: corvreel"},
      {{"--version"}, 0, "console.txt", "Corvanta Reels 2.0"},
      {{"--colour", "node1.cfg"}, 1, "stderr.txt", "corvreel: unknown option --colour\nUsage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const fs::path dir = testing::FreshDir("empty");
    const fs::path outputs = testing::FreshDir("outputs");
    DoorProcess door(outputs, {}, c.arguments);
    // The door runs in the empty directory; what it prints goes beside it.
    door.StartDetachedIn(dir, "console.txt");
    EXPECT_EQ(door.WaitForExit(kStepBound), c.status);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_NE(ReadFile(outputs / c.output_file).find(c.says), std::string::npos);
  }
}

// ------------------------------------------------------------------------------ drop file

// A drop file cut short on a door whose caller is on standard I/O: where the caller is cannot be
// known, so no byte of start-up's failure goes to standard output, which may be the caller's
// line; the report goes to Dorerror.dat, and names the reader that found the file short.
TEST(DropFile, ACutShortDropFileSendsNothingToALineThatMayBeTheCallers) {
  struct Case {
    std::string file;   // the drop file, named by the configuration
    std::string lines;  // all it holds
    std::vector<std::string> settings;
    std::string words;  // the report's words
  };
  std::vector<Case> cases;
  for (const std::string port : {"0", "COM0:", "COM9", "", "COM1"}) {
    cases.push_back({"DOOR.SYS",
                     port + "\r\n38400\r\n",
                     {"CORVREEL_COM1=stdio"},
                     "DOOR.SYS has fewer than 20 lines"});
  }
  // A DOOR32.SYS puts the caller on standard I/O or a line handed over, set up or not.
  cases.push_back({"DOOR32.SYS", "0\r\n0\r\n", {}, "DOOR32.SYS has fewer than 11 lines"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " \"" + c.lines.substr(0, c.lines.find('\r')) + "\"");
    const fs::path dir = GameDir("short", "COM1");
    WriteFile(dir / "CORVREEL.CFG", Config().DropFile(c.file).Text());
    WriteFile(dir / c.file, c.lines);
    DoorProcess door(dir, c.settings);
    door.StartDetached("stdout.txt");
    EXPECT_EQ(door.WaitForExit(kStepBound), 2);
    EXPECT_EQ(ReadFile(dir / "stdout.txt"), "");
    const std::string log = ReadFile(dir / "Dorerror.dat");
    EXPECT_NE(log.find("ERROR: 62 "), std::string::npos) << log;
    EXPECT_NE(log.find("WHAT: " + c.words + "  AT: handover/drop_file.cpp:"), std::string::npos)
        << log;
  }
}

// ------------------------------------------------------------------------------ local mode

// The sysop's own terminal, a pseudo-terminal here, in a local visit.
struct SysopsTerminal : ::testing::Test {
  fs::path dir = GameDir("game", "COM1");
  DoorProcess door{dir, {"CORVREEL_CONSOLE_CHARSET=cp437"}, {"/L"}};
  int terminal = door.StartOnPseudoTerminal();
  Terminal sysop{terminal};

  ~SysopsTerminal() override { close(terminal); }
  // Types `keys` in one go, as a terminal sends a function key's sequence.
  void Type(const std::string& keys) {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The terminal is given back in its cooked mode when the door ends.
  void ExpectTerminalGivenBack() {
    termios mode{};
    ASSERT_EQ(tcgetattr(terminal, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ICANON);
    EXPECT_TRUE(mode.c_lflag & ECHO);
  }
};

TEST_F(SysopsTerminal, CursorKeysAtTheNamePromptStayOutOfTheNameAndF2EndsTheVisit) {
  ASSERT_TRUE(sysop.Await("Your First and Last Name is "));
  Type("jo\x1b[Ahn\x1b[D smith\r");  // up and left arrows typed by mistake
  ASSERT_TRUE(sysop.Await(prompt::kSound));
  Type("\x1bOQ");  // F2
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  EXPECT_NE(sysop.received.find("\x1b[2;34H\x1b[1;37;41mJOHN SMITH"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  ExpectTerminalGivenBack();
}

TEST_F(SysopsTerminal, F2AtTheNamePromptEndsTheVisitAtOnce) {
  ASSERT_TRUE(sysop.Await("Your First and Last Name is "));
  Type("jan\x1b[12~");  // F2 as a vt220 sends it
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  // Neither the first screen nor the name was shown.
  EXPECT_EQ(sysop.received.find("\x1b[1;37;41m"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  ExpectTerminalGivenBack();
}

// A door that dies of a fault gives the sysop's terminal back in its cooked mode first.
TEST(CrashingDoor, EachFatalSignalGivesTheTerminalBackBeforeTheDoorDies) {
  for (const int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT}) {
    SCOPED_TRACE(strsignal(number));
    const fs::path dir = GameDir(std::to_string(number), "COM1");
    DoorProcess door{dir, {"CORVREEL_CONSOLE_CHARSET=cp437"}, {"/L"}};
    const int terminal = door.StartOnPseudoTerminal();
    Terminal sysop{terminal};
    ASSERT_TRUE(sysop.Await("Your First and Last Name is "));  // in raw mode now
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    ASSERT_FALSE(raw.c_lflag & ICANON);

    kill(door.pid(), number);
    EXPECT_EQ(door.WaitForExit(kStepBound), -1);  // ended by the signal
    termios mode{};
    ASSERT_EQ(tcgetattr(terminal, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ICANON);
    EXPECT_TRUE(mode.c_lflag & ECHO);
    close(terminal);
  }
}

}  // namespace
}  // namespace corvreel::testing::links
