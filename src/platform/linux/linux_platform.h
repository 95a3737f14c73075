// The platform on Linux: the terminal the program was started from is the sysop's console and
// keyboard; the caller's line is standard I/O or a serial device; sleeping and waiting block in
// the kernel.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace corvreel::linux_platform {

// Seconds on the system's monotonic clock: the LinuxClock's, and how the lines time their waits.
double MonotonicNow();

class LinuxClock : public Clock {
 public:
  double Monotonic() override;
  double TimeOfDay() override;
  std::string DateText() override;
  std::string TimeText() override;
  void SleepUntil(double monotonic) override;
  std::int64_t WallSeconds() override;
  std::string WallText(std::int64_t wall_seconds) override;
};

// The system's generator (getrandom): what it gives is known to nobody, the clock included.
// Taken a block at a time, so that a spin's draws cost no system call each.
class SystemRandom : public RandomSource {
 public:
  double NextFraction() override;

 private:
  std::array<std::uint32_t, 64> block_{};
  std::size_t next_ = block_.size();
};

// Puts a terminal into raw mode and gives it back as it was, on every way out: when this object
// goes, at exit, and on a fatal or ending signal.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
};

// Hot-key friendly keyboard: terminal escape sequences become the PC's byte 0 and scan code.
class LinuxKeyboard : public Keyboard {
 public:
  explicit LinuxKeyboard(int fd) : fd_(fd) {}
  std::string ReadKeys() override;
  std::string ReadLine() override;
  int fd() const { return fd_; }
  void set_fd(int fd) { fd_ = fd; }  // -1: no keyboard (the caller is on standard I/O)

 private:
  int fd_;
  std::string pending_;
  std::string held_;  // keys read with the local-mode name that ReadKeys hands out next
};

// Turns the bytes a terminal sends into PC keys (escape sequences for function and cursor keys
// become byte 0 and a scan code; DEL becomes backspace). Bytes of an unfinished sequence stay
// in `pending`.
std::string TranslateTerminalKeys(std::string& pending, std::string_view bytes);

// The sysop's screen on a terminal or a file; code page 437 bytes become UTF-8 when `utf8`.
class LinuxConsole : public Console {
 public:
  LinuxConsole(int fd, bool utf8) : fd_(fd), utf8_(utf8), watched_(fd >= 0 && isatty(fd)) {}
  void Write(std::string_view cp437) override;
  bool Watched() override { return watched_; }
  // -1: the sysop's screen goes nowhere
  void set_fd(int fd) {
    fd_ = fd;
    watched_ = fd >= 0 && isatty(fd);
  }

 private:
  int fd_;
  bool utf8_;
  bool watched_;  // a terminal, where a sysop may be reading
};

// Whether the console should get UTF-8: CORVREEL_CONSOLE_CHARSET=cp437|utf8 decides, else the
// character set that the locale's name gives (LC_ALL, else LC_CTYPE, else LANG: "C.UTF-8",
// "en_GB.utf8@euro"). Read from the name alone, so start-up loads no locale files.
bool ConsoleWantsUtf8();

class CallerLine;

// Blocks in poll() on the key sources, the caller's line and the signal pipe. A hang-up signal
// ends every wait with the caller's line gone. While the line has its far side to ask (a TCP
// caller's side, while anything waits for it), the wait wakes when the line says and asks, then
// sleeps on to its deadline: the door needs no call of its own to find a silent caller.
class LinuxWaiter : public Waiter {
 public:
  LinuxWaiter(Clock& clock, int keyboard_fd) : clock_(clock), keyboard_fd_(keyboard_fd) {}
  void WaitForInput(double deadline, Watch watch) override;
  void CheckLine() override;
  // The caller's line to watch; null for none. Reports of its end name it as it names itself.
  void set_line(CallerLine* line) { line_ = line; }
  void set_keyboard_fd(int fd) { keyboard_fd_ = fd; }
  int keyboard_fd() const { return keyboard_fd_; }

 private:
  void Poll(double seconds, Watch watch);
  [[noreturn]] void HungUp();
  Clock& clock_;
  int keyboard_fd_;
  CallerLine* line_ = nullptr;
};

// The PC speaker through the Linux console's tone ioctl, where this process may use it.
class LinuxSpeaker : public Speaker {
 public:
  LinuxSpeaker();
  ~LinuxSpeaker() override;
  void Play(const std::vector<Note>& notes) override;
  void Beep() override;

 private:
  void Stop();
  void Open();
  int fd_ = -1;
  bool tried_ = false;
  std::thread player_;
  std::atomic<bool> cancel_{false};
};

// SIGHUP and SIGTERM (how a BBS says the caller hung up) and SIGINT are noted and wake every
// wait; SIGWINCH (the caller's window changed) is counted and wakes the wait; SIGPIPE is ignored;
// fatal signals give the terminals and the BBS's socket settings back before the program dies, as
// an ordinary exit does.
void InstallSignalHandlers();
// True once a hang-up signal has arrived.
bool HangupReceived();
// The read end of the pipe that a signal writes to, for poll().
int SignalFd();
// Empties that pipe after a wait it woke, unless a hang-up arrived: a hang-up's byte stays, so
// that every wait after it ends at once.
void TakeSignals();
// How many SIGWINCH signals have arrived.
unsigned long WindowChanges();

}  // namespace corvreel::linux_platform
