// Process-wide signal plumbing: the only state of the program that lives outside the visit,
// because signal handlers can reach nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/linux/linux_platform.h"
#include "platform/linux/tcp_line.h"

namespace corvreel::linux_platform {
namespace {

volatile std::sig_atomic_t hangup = 0;
volatile std::sig_atomic_t window_changes = 0;
int signal_pipe[2] = {-1, -1};

// Terminals in raw mode, for a signal handler to give back. Few fit; the program uses two.
struct SavedTerminal {
  int fd = -1;
  termios mode{};
};
SavedTerminal saved[4];

void WakeTheWait() {
  if (signal_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = write(signal_pipe[1], &byte, 1);
  }
}

void NoteHangup(int) {
  hangup = 1;
  WakeTheWait();
}

void NoteWindowChange(int) {
  const int saved_errno = errno;
  window_changes = window_changes + 1;
  WakeTheWait();
  errno = saved_errno;
}

void RestoreTerminals() {
  for (SavedTerminal& terminal : saved) {
    if (terminal.fd >= 0) tcsetattr(terminal.fd, TCSAFLUSH, &terminal.mode);
  }
}

// What the program changed outside itself, given back: the terminals' modes and the BBS's
// socket settings.
void GiveEverythingBack() {
  RestoreTerminals();
  GiveBackEverySocket();
}

void DieRestored(int number) {
  GiveEverythingBack();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

}  // namespace

void InstallSignalHandlers() {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    signal_pipe[0] = signal_pipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = NoteHangup;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGHUP, SIGTERM, SIGINT}) sigaction(number, &action, nullptr);
  // A window changed ends no system call: it only wakes the wait, which reads the new size.
  action.sa_handler = NoteWindowChange;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) reached by a write: the write fails with EFBIG instead, which
  // is the disk-full failure, reported with the terminal given back and nothing half-written.
  std::signal(SIGXFSZ, SIG_IGN);
  for (int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT}) {
    std::signal(number, DieRestored);
  }
  std::atexit(GiveEverythingBack);
}

bool HangupReceived() {
  return hangup != 0;
}

int SignalFd() {
  return signal_pipe[0];
}

void TakeSignals() {
  if (hangup != 0 || signal_pipe[0] < 0) return;
  char bytes[64];
  while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

unsigned long WindowChanges() {
  return static_cast<unsigned long>(window_changes);
}

RawMode::RawMode(int fd) : fd_(fd) {
  termios mode{};
  if (!isatty(fd) || tcgetattr(fd, &mode) != 0) return;
  for (SavedTerminal& slot : saved) {
    if (slot.fd < 0) {
      slot.mode = mode;
      slot.fd = fd;
      break;
    }
  }
  cfmakeraw(&mode);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  active_ = tcsetattr(fd, TCSAFLUSH, &mode) == 0;
}

RawMode::~RawMode() {
  for (SavedTerminal& slot : saved) {
    if (slot.fd == fd_) {
      tcsetattr(fd_, TCSAFLUSH, &slot.mode);
      slot.fd = -1;
    }
  }
}

}  // namespace corvreel::linux_platform
