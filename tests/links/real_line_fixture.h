// The built program on real lines, as a BBS runs it, and the caller at the far end: a game
// directory, the door process, a terminal that reads what comes and types, and the answers of
// a whole visit.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
#include <string>
#include <vector>

#include "core/visit_fixture.h"
#include "text_shape.h"

extern char** environ;

namespace corvreel::testing::links {

namespace fs = std::filesystem;
namespace prompt = testing::prompt;
using testing::Answer;
using testing::Config;
using testing::DoorSys;
using testing::ReadFile;
using testing::WriteFile;
using SteadyClock = std::chrono::steady_clock;

// Long enough for any step on a busy machine; only a hang runs into it.
inline constexpr double kStepBound = 30;

// A date text of the real clock, "MM-DD-YYYY", `days` from today.
inline std::string DateText(int days) {
  const std::time_t when = std::time(nullptr) + days * 86400;
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// Player.$$$ of this month with John Smith, who last played yesterday with $400.
inline std::string PlayersFile() {
  return DateText(0) + "\r\n" + "JOHN SMITH,SMITTY, 400, 35, 12," + DateText(-1) + ",N\r\n";
}

// The game directory of a door installed for John Smith on `port` at 38400.
inline fs::path GameDir(const std::string& name, const std::string& port) {
  const fs::path dir = testing::FreshDir(name);
  for (const char* file : {"FIRST.IMG", "NEWS.IMG", "CORVREEL.IMG", "CORVREEL.INS"}) {
    fs::copy_file(fs::path(CORVREEL_SOURCE_DIR) / "assets" / file, dir / file);
  }
  WriteFile(dir / "CORVREEL.CFG", Config().Text());
  WriteFile(dir / "DOOR.SYS", DoorSys(port, "38400", "John Smith", "60", "GR"));
  WriteFile(dir / "Player.$$$", PlayersFile());
  return dir;
}

// The settings of a door whose caller is on its standard I/O, the sysop's screen in console.txt.
inline std::vector<std::string> StdioSettings(const fs::path& dir) {
  return {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "console.txt").string(),
          "CORVREEL_CONSOLE_CHARSET=cp437"};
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

  // On a new pseudo-terminal in its default cooked mode, as a BBS runs a door, sized as `window`
  // says (none: unsized, 0x0); returns the caller's end (the master).
  int StartOnPseudoTerminal(const winsize* window = nullptr) {
    int master = -1;
    const int errors = Open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC);
    pid_ = forkpty(&master, nullptr, nullptr, window);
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

  // The door gets `fd` as descriptor `as`, as a BBS hands over the caller's socket.
  void Inherit(int fd, int as) { inherited_ = {fd, as}; }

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
    if (inherited_.first == inherited_.second) {
      fcntl(inherited_.first, F_SETFD, 0);  // dup2 to itself would leave it closing on exec
    } else if (inherited_.first >= 0) {
      dup2(inherited_.first, inherited_.second);
    }
    const rlimit no_core{0, 0};  // a door a test kills leaves no core file
    setrlimit(RLIMIT_CORE, &no_core);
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
  std::pair<int, int> inherited_{-1, -1};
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
    const auto deadline = SteadyClock::now() + std::chrono::duration<double>(kStepBound);
    while (received.find(text, seen_) == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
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
        return ::testing::AssertionFailure()
               << "the game never showed [" << answer.prompt << "]; it showed last: " << Tail();
      }
      for (std::size_t at = 0; at < answer.keys.size(); ++at) {
        const std::string awaited = at == 0 ? answer.prompt : answer.keys.substr(at - 1, 1);
        if (!Await(awaited)) {
          return ::testing::AssertionFailure()
                 << "the game never showed [" << awaited << "]; it showed last: " << Tail();
        }
        Press(answer.keys[at]);
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The end of what came, printable, for a failure message.
  std::string Tail() const {
    std::string shown;
    for (char c : received.substr(received.size() > 400 ? received.size() - 400 : 0)) {
      shown += (c >= ' ' && c < 127) ? std::string(1, c) : "<" + std::to_string(c & 0xFF) + ">";
    }
    return shown;
  }

  void Press(char key) { Send(std::string(1, key)); }

  // Await looks only in what comes from now on.
  void Mark() { seen_ = received.size(); }

  // Sends the bytes in one write, as a client sends a line or a paste.
  void Send(const std::string& bytes) {
    seen_ = received.size();
    EXPECT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string received;

 private:
  int fd_;
  std::size_t seen_ = 0;
};

// The answers of a whole visit: John Smith takes $100 of his $1,000 to the machines and quits.
inline const std::vector<Answer> kWholeVisit = {
    {prompt::kSound, "\r"}, {prompt::kNews, "\r"},     {prompt::kBank, "100\r"},
    {prompt::kMenu, "Q"},   {prompt::kLastMonth, "N"},
};
// The answers up to the bank, where the caller then hangs up.
inline const std::vector<Answer> kUpToTheBank = {
    {prompt::kSound, "\r"}, {prompt::kNews, "\r"}, {prompt::kBank, ""}};

// His record after the visit: raised to $1,000 on a new day, $100 on hand and $900 in the bank.
inline std::string SavedPlayers() {
  return DateText(0) + "\r\n" + "JOHN SMITH,SMITTY, 1000, 35, 0," + DateText(0) + ",N\r\n";
}

// The lost-carrier report of a caller who hung up at the bank, whatever noticed it first; the
// time of day and the program's location numbers vary.
inline void ExpectHangUpReport(const fs::path& dir, const std::string& port,
                               const std::string& status) {
  const std::string rule = "\xc4 CORVANTA REELS v2.0 " + std::string(56, '\xc4');
  const std::string log = ReadFile(dir / "Dorerror.dat");
  const std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 6u) << log;
  EXPECT_EQ(lines[0], rule);
  EXPECT_TRUE(FitsShape(lines[1], DateText(0) + " " + kDigits + ":" + kDigits + ":" + kDigits +
                                      " JOHN SMITH  Mode:" + port +
                                      "  Locked: 38400  Connect: 38400"))
      << lines[1];
  // What noticed the hang-up is named after DEV:, in words that vary.
  const std::size_t device = lines[2].find("  DEV: ");
  const std::size_t status_at = lines[2].find(" MSR: " + status + " " + port + " ProgCounter= ");
  ASSERT_NE(device, std::string::npos) << lines[2];
  ASSERT_NE(status_at, std::string::npos) << lines[2];
  EXPECT_GT(status_at, device + 7) << lines[2];
  EXPECT_TRUE(FitsShape(lines[2].substr(0, device + 2), "ERROR: 99  LINE: " + kDigits + "  "))
      << lines[2];
  EXPECT_TRUE(FitsShape(lines[2].substr(status_at),
                        " MSR: " + status + " " + port + " ProgCounter= " + kDigits + " "))
      << lines[2];
  EXPECT_EQ(lines[3], "LAST FILE: Player.$$$");
  EXPECT_EQ(lines[4], "* CALLER GONE. THE CALLER'S LINE ENDED OR FELL SILENT; DEV: SAYS HOW. *");
  // The failure's own words and where it was raised.
  const std::size_t at = lines[5].find("  AT: ");
  EXPECT_TRUE(lines[5].starts_with("WHAT: ") && at > 6 && at != std::string::npos &&
              at + 6 < lines[5].size())
      << lines[5];
}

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
inline int OpenCallerEnd(const fs::path& name) {
  const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (fd >= 0 && tcgetattr(fd, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  return fd;
}

// The descriptor the BBS hands the door, as DOOR32.SYS line 2 names it.
inline constexpr int kHandle = 5;

// A connection on the loopback interface: the end the BBS accepted, handed to the door, and
// the caller's client.
struct Loopback {
  int door = -1;
  int client = -1;
  // `window`: the bytes the line holds towards the caller, in the door's send buffer and the
  // caller's receive buffer (0 for the system's).
  explicit Loopback(int window = 0) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (window > 0) setsockopt(client, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (window > 0) setsockopt(door, SOL_SOCKET, SO_SNDBUF, &window, sizeof window);
    close(listener);
  }
  ~Loopback() {
    if (door >= 0) close(door);
    if (client >= 0) close(client);
  }
};

// Starts `door` on the BBS's end of `line`, at the handle DOOR32.SYS names, its standard output
// in `output`; then closes the BBS's own copy, as a BBS does: the door holds the connection now.
inline void StartOnSocket(DoorProcess& door, Loopback& line,
                          const std::string& output = "stdout.txt") {
  ASSERT_GE(line.door, 0);
  door.Inherit(line.door, kHandle);
  door.StartDetached(output);
  close(line.door);
  line.door = -1;
}

// DOOR32.SYS for John Smith on a telnet connection, as a package writes it (LF, lower case).
inline std::string Door32Sys() {
  return "2\n" + std::to_string(kHandle) +
         "\n38400\nCorvanta BBS 1.0\n17\nJohn Smith\nJohnny\n100\n60\n1\n3\n";
}

}  // namespace corvreel::testing::links
