// corvreel-ask-name: the name question of the SSH and telnet front end (reels-login, in
// docs/bbs/front-end/), on the caller's line before the door begins.
//
//   corvreel-ask-name [--telnet] [--seconds N] FILE
//
// Asks the caller on standard input and output for a name (front_end/name_question.h) and
// writes it to FILE, made new with mode 600. --telnet: the line is a telnet connection. A
// terminal on standard input passes each key, without echoing it itself, for the question and
// is given back after it. Ends with 0 when a name came; 1 when none came (silence for N seconds,
// 60 unless told; a hang-up; nothing that makes a name), with a line on standard error saying
// which; 2 when told wrong.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "front_end/name_question.h"

namespace {

using corvreel::NameLine;
using corvreel::NameQuestion;

constexpr std::string_view kQuestion = "Your name for the casino: ";
constexpr std::string_view kUsage = "usage: corvreel-ask-name [--telnet] [--seconds N] FILE\n";

// The terminal as it was, given back however the question ends.
termios saved_terminal;
volatile sig_atomic_t terminal_changed = 0;

void GiveTerminalBack() {
  if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

void OnSignal(int) {
  GiveTerminalBack();
  _exit(1);
}

// A terminal passes each key as it comes, without echoing it; its signals stay.
void PassEachKey() {
  if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
  termios keys = saved_terminal;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) ::signal(signal, OnSignal);
  terminal_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

int Fail(const std::string& why) {
  GiveTerminalBack();
  const std::string line = "corvreel-ask-name: " + why + "\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  return 1;
}

// The LF or NUL that a telnet client sends after CR, when it has come: taken, so that the door
// does not find it. Only a socket can be looked at without taking what is there.
void TakeRestOfEnter() {
  char next = 0;
  if (recv(STDIN_FILENO, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 1 && (next == '\n' || next == 0)) {
    (void)!read(STDIN_FILENO, &next, 1);
  }
}

// The seconds told, or 0 when they are no number of seconds up to a day.
double Seconds(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  return *end == '\0' && seconds > 0 && seconds <= 86400 ? seconds : 0;
}

// The command line: --telnet, --seconds N and the file the name goes to.
struct Options {
  bool telnet = false;
  double seconds = 60;
  std::string_view seconds_told = "60";
  const char* file = nullptr;
};

// The options, or nothing when the command line is not understood.
std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int at = 1; at < argc; ++at) {
    const std::string_view argument = argv[at];
    if (argument == "--telnet") {
      options.telnet = true;
    } else if (argument == "--seconds" && at + 1 < argc) {
      options.seconds_told = argv[++at];
      options.seconds = Seconds(argv[at]);
      if (options.seconds <= 0) return std::nullopt;
    } else if (options.file == nullptr && !argument.starts_with("-")) {
      options.file = argv[at];
    } else {
      return std::nullopt;
    }
  }
  if (options.file == nullptr) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ReadOptions(argc, argv);
  if (!options) {
    (void)!write(STDERR_FILENO, kUsage.data(), kUsage.size());
    return 2;
  }
  const bool telnet = options->telnet;
  const double seconds = options->seconds;
  const std::string_view seconds_told = options->seconds_told;
  const char* const file = options->file;
  signal(SIGPIPE, SIG_IGN);

  NameLine line = NameLine::kBare;
  if (telnet) {
    line = NameLine::kTelnet;
  } else if (isatty(STDIN_FILENO)) {
    line = NameLine::kTerminal;
    PassEachKey();
  }
  NameQuestion question(line);
  if (!WriteAll(question.Ask(kQuestion))) return Fail("the caller hung up at the question");

  // One byte a read: nothing after the answer is taken from the door.
  const double deadline = MonotonicSeconds() + seconds;
  std::string out;
  while (!question.Answered()) {
    const double left = deadline - MonotonicSeconds();
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int polled = left > 0 ? poll(&ready, 1, static_cast<int>(left * 1000) + 1) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return Fail("no name within " + std::string(seconds_told) + " s");
    char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Fail("the caller hung up at the question");
    out.clear();
    question.Receive(std::string_view(&byte, 1), out);
    if (!WriteAll(out)) return Fail("the caller hung up at the question");
  }
  TakeRestOfEnter();
  GiveTerminalBack();
  const std::string name = question.Name();
  if (name.empty()) return Fail("the caller gave no name");

  const int fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, name.data(), name.size()) != static_cast<ssize_t>(name.size()) ||
      close(fd) != 0) {
    return Fail(std::string(file) + ": " + std::strerror(errno));
  }
  return 0;
}
