// The built program on real lines, as a BBS runs it: the caller on the door's standard I/O
// through a pseudo-terminal, and the caller on a serial line made of a socat pseudo-terminal
// pair. The test plays the caller, pressing each key only once the screen shows that the game
// waits for it (the game drops type-ahead at every key wait).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// ------------------------------------------------------------------------------ standard I/O

std::vector<std::string> StdioSettings(const fs::path& dir) {
  return {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "console.txt").string(),
          "CORVREEL_CONSOLE_CHARSET=cp437"};
}

TEST(StandardIo, AWholeVisitOnAPseudoTerminalEndsWithThePlayerSaved) {
  const fs::path dir = GameDir("stdio", "COM1");
  DoorProcess door(dir, StdioSettings(dir));
  const int master = door.StartOnPseudoTerminal();
  Terminal caller(master);

  EXPECT_TRUE(caller.Play(kWholeVisit));
  EXPECT_TRUE(caller.Await("ng you to the BBS-"));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  // The caller's bytes arrive as the game sent them: a line of a screen file ends in LF, CR and
  // CR, with no CR put before the LF. The status line is the sysop's alone.
  const std::string first_screen = ReadFile(fs::path(CORVREEL_SOURCE_DIR) / "assets/FIRST.IMG");
  const std::string first_line = first_screen.substr(0, first_screen.find('\r'));
  EXPECT_NE(caller.received.find("\x1b[1;37;44m" + first_line + "\n\r\r"), std::string::npos);
  EXPECT_NE(caller.received.find("\x1b[2;34H\x1b[1;37;41mJOHN SMITH"), std::string::npos);
  EXPECT_EQ(caller.received.find("[F2]END"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "console.txt").find("[F2]END"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "Dorerror.dat"));
  close(master);
}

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
    const fs::path dir = GameDir(std::regex_replace(c.name, std::regex(" "), "-"), "COM1");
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
    ExpectHangUpReport(dir, "COM1:", R"( 1016 \+ 6 =  48)");
    if (std::string(c.name) != "line closed") close(master);
  }
}

// ------------------------------------------------------------------------------ serial line

// A serial line made of a socat pseudo-terminal pair: the door's end is named `door_end`, the
// caller's `caller_end`. Stopped when the test leaves it running.
class SocatLine {
 public:
  explicit SocatLine(const fs::path& dir)
      : door_end(dir / "line-door"), caller_end(dir / "line-caller") {
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) return;
    const std::string a = "pty,raw,echo=0,link=" + door_end.string();
    const std::string b = "pty,raw,echo=0,link=" + caller_end.string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(errors[1], STDERR_FILENO);
      execlp("socat", "socat", "-d", "-d", a.c_str(), b.c_str(), nullptr);
      _exit(127);
    }
    close(errors[1]);
    // socat says so on its error output once both ends are up.
    Terminal log(errors[0]);
    up_ = log.Await("starting data transfer loop");
    close(errors[0]);
  }
  ~SocatLine() { Stop(); }
  bool up() const { return up_; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  const fs::path door_end;
  const fs::path caller_end;

 private:
  pid_t pid_ = -1;
  bool up_ = false;
};

// The caller's end of the line, raw.
int OpenCallerEnd(const fs::path& name) {
  const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (fd >= 0 && tcgetattr(fd, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  return fd;
}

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

TEST_F(SerialLineTest, AWholeVisitOverASocatPairEndsWithThePlayerSaved) {
  Terminal caller(modem);
  EXPECT_TRUE(caller.Play(kWholeVisit));
  EXPECT_TRUE(caller.Await("ng you to the BBS-"));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  EXPECT_NE(caller.received.find("\x1b[2;34H\x1b[1;37;41mJOHN SMITH"), std::string::npos);
  EXPECT_EQ(caller.received.find("[F2]END"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "Dorerror.dat"));
}

TEST_F(SerialLineTest, KillingTheLineMidVisitEndsTheDoorAtOnceWithAReport) {
  Terminal caller(modem);
  ASSERT_TRUE(caller.Play(kUpToTheBank));

  line.Stop();
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  EXPECT_NE(ReadFile(dir / "console.txt").find("** LOST CARRIER **"), std::string::npos);
  // COM2's address is 2F8 (760); a line that is gone shows no modem lines at all.
  ExpectHangUpReport(dir, "COM2:", R"( 760 \+ 6 =  0)");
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

}  // namespace
}  // namespace corvreel::testing::links
