// The telnet front end as the guide sets it up: socat from reels-socat.service running
// reels-login for each connection, on the loopback, with the built door and name question.
// Every form of Enter ends the name, which is echoed as it is typed; callers past the limit
// wait, a silent caller is let go with a line in the log, a name without end is cut short, and
// a hang-up leaves no drop file behind.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "links/real_line_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::links::Terminal;

const fs::path kFrontEnd = fs::path(CORVREEL_SOURCE_DIR) / "docs" / "bbs" / "front-end";
const std::string kPrompt = "Your name for the casino: ";
// The door's telnet offers (WILL ECHO, WILL SGA, DO NAWS): the door has begun. The name
// question offers the first two only.
const std::string kDoorBegins = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x1f";

// Where `key=` begins a line of `text`, a setting of the script or a line of a unit.
std::size_t SettingAt(const std::string& text, const std::string& key) {
  const std::string start = key + "=";
  if (text.starts_with(start)) return 0;
  const std::size_t at = text.find("\n" + start);
  return at == std::string::npos ? at : at + 1;
}

// The value of `key=` on its line, without a comment or spaces after it.
std::string Setting(const std::string& text, const std::string& key) {
  const std::size_t at = SettingAt(text, key);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return "";
  const std::size_t begin = at + key.size() + 1;
  std::string value = text.substr(begin, text.find_first_of("\n#", begin) - begin);
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// `text` with the first word after `key=` put as `value`.
std::string WithSetting(std::string text, const std::string& key, const std::string& value) {
  const std::size_t at = SettingAt(text, key);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  const std::size_t begin = at + key.size() + 1;
  return text.replace(begin, text.find_first_of(" \n", begin) - begin, value);
}

// A game directory laid out by corvreel-setup, reels-login edited as the guide says (the game
// directory and the door, here the built ones), and socat started as the unit starts it, on a
// free port of the loopback. Drop files go to a folder of the test's own.
class FrontEnd {
 public:
  explicit FrontEnd(const std::string& answer_within = "") {
    const fs::path place = testing::FreshDir("front-end");
    game_ = place / "reels";
    sessions_ = place / "sessions";
    fs::create_directories(sessions_);
    const std::string setup = std::string(CORVREEL_SOURCE_DIR) + "/scripts/corvreel-setup '" +
                              game_.string() + "' >/dev/null";
    EXPECT_EQ(std::system(setup.c_str()), 0);

    std::string script = testing::ReadFile(kFrontEnd / "reels-login");
    script = WithSetting(script, "game", game_.string());
    script = WithSetting(script, "door", CORVREEL_BINARY);
    script = WithSetting(script, "ask_name", CORVREEL_ASK_NAME);
    if (!answer_within.empty()) script = WithSetting(script, "answer_within", answer_within);
    const fs::path login = place / "reels-login";
    testing::WriteFile(login, script);
    fs::permissions(login, fs::perms::owner_all);

    const std::string unit = testing::ReadFile(kFrontEnd / "reels-socat.service");
    limit = std::stoi(
        Setting(unit, "ExecStart").substr(Setting(unit, "ExecStart").find("max-children=") + 13));
    std::string command = Setting(unit, "ExecStart");
    const std::string socat = "/usr/bin/socat ";
    EXPECT_TRUE(command.starts_with(socat)) << command;
    command = "exec socat -d -d " + command.substr(std::min(socat.size(), command.size()));
    command = testing::Replaced(command, "TCP-LISTEN:2323", "TCP-LISTEN:0,bind=127.0.0.1");
    command = testing::Replaced(command, "/usr/local/bin/reels-login", login.string());
    Start(command);
  }
  ~FrontEnd() {
    if (socat_ > 0) {
      kill(socat_, SIGTERM);
      waitpid(socat_, nullptr, 0);
    }
    if (log_ >= 0) close(log_);
  }

  // A caller's connection, closed when it goes.
  struct Caller {
    int fd;
    Terminal line{fd};
    explicit Caller(int socket) : fd(socket) {}
    ~Caller() { close(fd); }
  };
  std::unique_ptr<Caller> Connect() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return std::make_unique<Caller>(fd);
  }

  // Whether the caller's line shows nothing for `seconds`.
  static bool Silent(const Caller& caller, int seconds) {
    pollfd ready{caller.fd, POLLIN, 0};
    return poll(&ready, 1, seconds * 1000) == 0;
  }

  // Whether every drop file is gone within `seconds` (waiting on the folder's changes).
  bool SessionsGoneWithin(int seconds) const {
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, sessions_.c_str(), IN_DELETE | IN_MOVED_FROM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool gone = fs::is_empty(sessions_);
    while (!gone) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{watch, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) break;
      char events[4096];
      (void)!read(watch, events, sizeof events);
      gone = fs::is_empty(sessions_);
    }
    close(watch);
    return gone;
  }

  // The front end's log in the game directory, as it stands.
  std::string Log() const {
    return fs::exists(game_ / "front-end.log") ? testing::ReadFile(game_ / "front-end.log") : "";
  }

  // Whether socat's log says `text` `times` times within `seconds`; what it said so far is in
  // `said`.
  bool SocatSays(const std::string& text, int seconds, int times = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const auto count = [&] {
      int found = 0;
      for (std::size_t at = said.find(text); at != std::string::npos;
           at = said.find(text, at + 1)) {
        ++found;
      }
      return found;
    };
    while (count() < times) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{log_, POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
      char block[512];
      const ssize_t got = read(log_, block, sizeof block);
      if (got <= 0) return false;
      said.append(block, static_cast<std::size_t>(got));
    }
    return true;
  }

  int limit = 0;
  std::string said;  // socat's log (-d -d), as read so far

 private:
  // Runs the command with the sessions' folder as TMPDIR and reads socat's log until it
  // listens, to learn the port.
  void Start(const std::string& command) {
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    socat_ = fork();
    if (socat_ == 0) {
      dup2(pipe_ends[1], 2);
      setenv("TMPDIR", sessions_.c_str(), 1);
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    close(pipe_ends[1]);
    log_ = pipe_ends[0];
    const std::string listening = "listening on AF=2 127.0.0.1:";
    // The port, once socat has said it and the line after it has begun.
    const auto port_said = [&] {
      const std::size_t at = said.find(listening);
      return at != std::string::npos && said.find('\n', at) != std::string::npos;
    };
    while (!port_said()) {
      pollfd ready{log_, POLLIN, 0};
      ASSERT_EQ(poll(&ready, 1, 10000), 1) << "socat never listened: " << said;
      char block[512];
      const ssize_t got = read(log_, block, sizeof block);
      ASSERT_GT(got, 0) << "socat ended: " << said;
      said.append(block, static_cast<std::size_t>(got));
    }
    port_ = std::stoi(said.substr(said.find(listening) + listening.size()));
  }

  fs::path game_, sessions_;
  pid_t socat_ = -1;
  int log_ = -1;
  int port_ = 0;
};

TEST(TelnetFrontEnd, CallersPastTheLimitWaitTillACallerLeaves) {
  FrontEnd front_end;
  ASSERT_GT(front_end.limit, 0);
  std::vector<std::unique_ptr<FrontEnd::Caller>> callers;
  for (int at = 0; at < front_end.limit; ++at) {
    callers.push_back(front_end.Connect());
    ASSERT_TRUE(callers.back()->line.Await(kPrompt)) << "caller " << at;
  }
  const auto one_too_many = front_end.Connect();
  EXPECT_TRUE(FrontEnd::Silent(*one_too_many, 1));
  callers.front().reset();
  EXPECT_TRUE(one_too_many->line.Await(kPrompt));
}

TEST(TelnetFrontEnd, EveryEnterEndsTheEchoedNameAndTheDoorBeginsUnderIt) {
  struct Form {
    const char* what;
    std::vector<std::string> writes;
    std::string echo;
  };
  const Form forms[] = {
      {"CR, as a browser terminal sends it", {"Ann Lee\r"}, "Ann Lee\r\n"},
      {"CR LF", {"Ann Lee\r\n"}, "Ann Lee\r\n"},
      {"CR NUL", {std::string("Ann Lee\r\0", 9)}, "Ann Lee\r\n"},
      {"LF", {"Ann Lee\n"}, "Ann Lee\r\n"},
      {"CR and LF in two writes", {"Ann Lee\r", "\n"}, "Ann Lee\r\n"},
      {"a key at a time, DEL and Backspace taking one back",
       {"A", "n", "n", "x", "\x7f", " ", "L", "e", "e", "z", "\b", "\r"},
       "Annx\b \b Leez\b \b\r\n"},
  };
  FrontEnd front_end;
  // All the callers at once, so that the doors' waits overlap.
  std::vector<std::unique_ptr<FrontEnd::Caller>> callers;
  for (const Form& form : forms) {
    callers.push_back(front_end.Connect());
    ASSERT_TRUE(callers.back()->line.Await(kPrompt));
    for (const std::string& write : form.writes) callers.back()->line.Send(write);
  }
  for (std::size_t at = 0; at < callers.size(); ++at) {
    const Form& form = forms[at];
    const auto& caller = callers[at];
    SCOPED_TRACE(form.what);
    ASSERT_TRUE(caller->line.Await(kDoorBegins)) << caller->line.Tail();
    // The echo follows the question, and the door's first bytes follow the echo.
    EXPECT_NE(caller->line.received.find(kPrompt + form.echo + kDoorBegins), std::string::npos)
        << caller->line.Tail();
    EXPECT_TRUE(caller->line.Await("ANN LEE")) << caller->line.Tail();
  }
}

TEST(TelnetFrontEnd, ASilentCallerIsLetGoLeavingNothingButALineInTheLog) {
  FrontEnd front_end("1");
  const auto caller = front_end.Connect();
  ASSERT_TRUE(caller->line.Await(kPrompt));
  // The line closes: nothing more comes, and the read ends.
  EXPECT_FALSE(caller->line.Await("anything more"));
  EXPECT_TRUE(front_end.SessionsGoneWithin(5));
  // The caller saw the question alone; why the call ended is the sysop's to read.
  EXPECT_EQ(caller->line.received, "\xff\xfb\x01\xff\xfb\x03" + kPrompt);
  EXPECT_EQ(front_end.Log(), "corvreel-ask-name: no name within 1 s\n");
}

TEST(TelnetFrontEnd, ANameWithoutEndIsCutShortAndTheDoorBegins) {
  FrontEnd front_end;
  const auto caller = front_end.Connect();
  ASSERT_TRUE(caller->line.Await(kPrompt));
  // A megabyte with no line end, sent while it is taken: the script reads only the start.
  const std::string flood(1 << 20, 'A');
  std::size_t sent = 0;
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (received.find(kDoorBegins) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd ready{caller->fd, static_cast<short>(POLLIN | (sent < flood.size() ? POLLOUT : 0)), 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1);
    if (ready.revents & POLLIN) {
      char block[4096];
      const ssize_t got = read(caller->fd, block, sizeof block);
      ASSERT_GT(got, 0) << "the line closed";
      received.append(block, static_cast<std::size_t>(got));
    }
    if (ready.revents & POLLOUT) {
      const ssize_t put =
          send(caller->fd, flood.data() + sent, std::min<std::size_t>(65536, flood.size() - sent),
               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (put > 0) sent += static_cast<std::size_t>(put);
    }
  }
  EXPECT_NE(received.find(kDoorBegins), std::string::npos);
}

// A hang-up is a call's normal end: socat, which logs a child's failing status as an error
// ("E waitpid(): child N exited with status 2") when it ends before the connection does, logs
// none. The caller's side is done sending, as a closing browser tab's bridge is, and reads on
// until the call ends; three callers, for the order in which socat hears of the ends varies.
TEST(TelnetFrontEnd, AHangUpInTheDoorEndsItAndRemovesTheDropFileWithNoErrorLogged) {
  FrontEnd front_end;
  for (int call = 1; call <= 3; ++call) {
    {
      const auto caller = front_end.Connect();
      ASSERT_TRUE(caller->line.Await(kPrompt));
      caller->line.Send("Tester\r\n");
      ASSERT_TRUE(caller->line.Await(kDoorBegins));
      shutdown(caller->fd, SHUT_WR);
      EXPECT_FALSE(caller->line.Await("anything more"));
    }
    EXPECT_TRUE(front_end.SessionsGoneWithin(15));
    // The listening socat hears that the connection's own socat ended, after the script did.
    ASSERT_TRUE(front_end.SocatSays("childdied()", 15, call)) << front_end.said;
  }
  EXPECT_EQ(front_end.said.find(" E "), std::string::npos) << front_end.said;
}

TEST(TelnetFrontEnd, SystemdReadsEveryUnitWithoutAWord) {
  // systemd also wants the programs there: the login script is taken from the source tree.
  const fs::path units = testing::FreshDir("units");
  for (const char* unit : {"reels-socat.service", "reels-telnet.socket", "reels-telnet@.service",
                           "reels-web.service"}) {
    testing::WriteFile(units / unit, testing::Replaced(testing::ReadFile(kFrontEnd / unit),
                                                       "/usr/local/bin/reels-login",
                                                       (kFrontEnd / "reels-login").string()));
  }
  const fs::path out = units / "said";
  const std::string command = "cd '" + units.string() +
                              "' && systemd-analyze verify --man=no reels-socat.service "
                              "reels-telnet.socket reels-telnet@.service reels-web.service >'" +
                              out.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadFile(out), "");
}

}  // namespace
}  // namespace corvreel
