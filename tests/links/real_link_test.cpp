// The built program on real lines, as a BBS runs it: the caller on the door's standard I/O
// through a pseudo-terminal, and the caller on a serial line made of a socat pseudo-terminal
// pair. The test plays the caller, pressing each key only once the screen shows that the game
// waits for it (the game drops type-ahead at every key wait).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/visit_fixture.h"

extern char** environ;

namespace corvreel {
namespace {

namespace fs = std::filesystem;
namespace prompt = testing::prompt;
using testing::Answer;
using testing::Config;
using testing::DoorSys;
using testing::ReadFile;
using testing::WriteFile;
using Clock = std::chrono::steady_clock;

// Long enough for any step on a busy machine; only a hang runs into it.
constexpr double kStepBound = 30;

// A date text of the real clock, "MM-DD-YYYY", `days` from today.
std::string DateText(int days) {
  const std::time_t when = std::time(nullptr) + days * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// Player.$$$ of this month with John Smith, who last played yesterday with $400.
std::string PlayersFile() {
  return DateText(0) + "\r\n" + "JOHN SMITH,SMITTY, 400, 35, 12," + DateText(-1) + ",N\r\n";
}

// The game directory of a door installed for John Smith on `port` at 38400.
fs::path GameDir(const std::string& name, const std::string& port) {
  const fs::path dir = testing::FreshDir(name);
  for (const char* file : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
    fs::copy_file(fs::path(CORVREEL_SOURCE_DIR) / "assets" / file, dir / file);
  }
  WriteFile(dir / "CORVREEL.CFG", Config().Text());
  WriteFile(dir / "DOOR.SYS", DoorSys(port, "38400", "John Smith", "60", "GR"));
  WriteFile(dir / "Player.$$$", PlayersFile());
  return dir;
}

// The corvreel program, started in its game directory with the BBS's environment. It is killed
// if the test leaves it running.
class DoorProcess {
 public:
  DoorProcess(const fs::path& dir, const std::vector<std::string>& settings,
              std::vector<std::string> arguments = {})
      : dir_(dir), arguments_(std::move(arguments)) {
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!std::string_view(*variable).starts_with("CORVREEL_")) environment_.push_back(*variable);
    }
    environment_.insert(environment_.end(), settings.begin(), settings.end());
    for (std::string& variable : environment_) envp_.push_back(variable.data());
    envp_.push_back(nullptr);
  }
  ~DoorProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) close(pidfd_);
  }

  // On a new pseudo-terminal in its default cooked mode, as a BBS runs a door; returns the
  // caller's end (the master).
  int StartOnPseudoTerminal() {
    int master = -1;
    const int errors = Open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      dup2(errors, STDERR_FILENO);
      Exec();
    }
    close(errors);
    Watch();
    return master;
  }

  // With standard input from nowhere and standard output (the sysop's screen) to a file.
  void StartDetached(const std::string& console) {
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = Open(console, O_WRONLY | O_CREAT | O_TRUNC);
    const int errors = Open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(errors, STDERR_FILENO);
      Exec();
    }
    for (int fd : {in, out, errors}) close(fd);
    Watch();
  }

  // As StartDetached, with the program in `work_dir` and its outputs in the directory given.
  void StartDetachedIn(const fs::path& work_dir, const std::string& console) {
    work_dir_ = work_dir;
    StartDetached(console);
  }

  // The exit status once the program has ended within `seconds`; -1 for an end by a signal;
  // nothing if it is still running.
  std::optional<int> WaitForExit(double seconds) {
    if (pid_ <= 0) return std::nullopt;
    pollfd ended{pidfd_, POLLIN, 0};
    if (poll(&ended, 1, static_cast<int>(seconds * 1000)) != 1) return std::nullopt;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid() const { return pid_; }

 private:
  int Open(const std::string& name, int flags) {
    return open((dir_ / name).c_str(), flags | O_CLOEXEC, 0644);
  }
  [[noreturn]] void Exec() {
    if (chdir((work_dir_.empty() ? dir_ : work_dir_).c_str()) == 0) {
      std::vector<char*> argv{const_cast<char*>(CORVREEL_BINARY)};
      for (std::string& argument : arguments_) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execve(CORVREEL_BINARY, argv.data(), envp_.data());
    }
    _exit(127);
  }
  void Watch() {
    ASSERT_GT(pid_, 0);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    ASSERT_GE(pidfd_, 0);
  }

  fs::path dir_;
  fs::path work_dir_;  // where the program runs, when not in dir_
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::vector<char*> envp_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

// A terminal on the far end of a line: it reads what comes and types keys.
class Terminal {
 public:
  explicit Terminal(int fd) : fd_(fd) {}

  // Reads until `text` has come since the last key; false if the line closes or the bound
  // passes first.
  bool Await(const std::string& text) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(kStepBound);
    while (received.find(text, seen_) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd ready{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
      char block[4096];
      const ssize_t got = read(fd_, block, sizeof block);
      if (got <= 0) return false;
      received.append(block, static_cast<std::size_t>(got));
    }
    return true;
  }

  // Answers the prompts in order. The keys of one answer go one at a time, each once the game
  // has echoed the one before.
  ::testing::AssertionResult Play(const std::vector<Answer>& answers) {
    for (const Answer& answer : answers) {
      if (answer.keys.empty() && !Await(answer.prompt)) {
        return ::testing::AssertionFailure() << "the game never showed [" << answer.prompt << "]";
      }
      for (std::size_t at = 0; at < answer.keys.size(); ++at) {
        const std::string awaited = at == 0 ? answer.prompt : answer.keys.substr(at - 1, 1);
        if (!Await(awaited)) {
          return ::testing::AssertionFailure() << "the game never showed [" << awaited << "]";
        }
        Press(answer.keys[at]);
      }
    }
    return ::testing::AssertionSuccess();
  }

  void Press(char key) {
    seen_ = received.size();
    EXPECT_EQ(write(fd_, &key, 1), 1);
  }

  std::string received;

 private:
  int fd_;
  std::size_t seen_ = 0;
};

// The answers of a whole visit: John Smith takes $100 of his $1,000 to the machines and quits.
const std::vector<Answer> kWholeVisit = {
    {prompt::kSound, "\r"}, {prompt::kNews, "\r"},     {prompt::kBank, "100\r"},
    {prompt::kMenu, "Q"},   {prompt::kLastMonth, "N"},
};
// The answers up to the bank, where the caller then hangs up.
const std::vector<Answer> kUpToTheBank = {
    {prompt::kSound, "\r"}, {prompt::kNews, "\r"}, {prompt::kBank, ""}};

// His record after the visit: raised to $1,000 on a new day, $100 on hand and $900 in the bank.
std::string SavedPlayers() {
  return DateText(0) + "\r\n" + "JOHN SMITH,SMITTY, 1000, 35, 0," + DateText(0) + ",N\r\n";
}

// The lost-carrier report of a caller who hung up at the bank, whatever noticed it first; the
// time of day and the program's location numbers vary.
void ExpectHangUpReport(const fs::path& dir, const std::string& port, const std::string& status) {
  const std::string rule = "\xc4 CORVANTA REELS v2.0 " + std::string(56, '\xc4');
  const std::regex report(
      rule + "\r\n" + DateText(0) + R"( \d\d:\d\d:\d\d JOHN SMITH  Mode:)" + port +
      R"(  Locked: 38400  Connect: 38400\r\n)" + R"(ERROR: 24  LINE: \d+  DEV: \S+ MSR: )" +
      status + " " + port + R"( ProgCounter= \d+ \r\n)" + R"(LAST FILE: Player\.\$\$\$\r\n)" +
      R"(\* DEVICE TIME OUT\. YOUR MODEM DID NOT RESPOND WITHIN THE ALLOWED TIME\. \*\r\n)");
  const std::string log = ReadFile(dir / "Dorerror.dat");
  EXPECT_TRUE(std::regex_match(log, report)) << log;
}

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
}  // namespace corvreel
