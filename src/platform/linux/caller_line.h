// The caller's line as the door reads and writes it through a descriptor, whatever carries it: a
// socket, a pipe, a pseudo-terminal or a serial device. One write loop, one read and one way of
// ending for every kind: each kind keeps only its own wait for room and its own telling of why
// the caller is gone. The waiter watches the line through it too: its descriptor, its end, and,
// where the line can tell of its far side, when to ask again while the door sleeps.
//
// A caller found gone is the same failure on every kind of line: code::kCallerGone with
// `caller_gone` set, its device the line's name and the cause (ThrowCallerGone). A closed
// pseudo-terminal or terminal (EIO, a hang-up from poll) is "closed by the caller" whether a
// write, a read or a pause finds it. Once gone, the line stays gone with the same cause.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/caller_gone.h"
#include "platform/linux/terminal_window.h"
#include "platform/platform.h"

namespace corvreel::linux_platform {

// Why a caller's line ended, and the system's error number when it gave one.
struct LineGone {
  GoneCause cause;
  int error_number = 0;
};

class CallerLine : public Link {
 public:
  void Write(std::string_view bytes) final;
  std::size_t Waiting() final;
  std::string Read(std::size_t n) final;
  void LimitWrites(double seconds) final { write_limit_seconds_ = seconds; }
  // The window of the terminal the line is on, when it is one.
  std::optional<WindowSize> TakeWindowSize() final { return window_.Take(WatchFd()); }

  // The descriptor the waiter polls for the caller's bytes and for the line's end.
  virtual int WatchFd() const = 0;
  // Seconds from now until the line wants to be looked at (Look) though nothing wakes the wait:
  // its far side is to be asked again. Negative when nothing is to be asked.
  virtual double NextLookIn() { return -1; }
  // After a wait that watched the line, with what poll said of its descriptor (0 when it did not
  // wake it): throws the caller-gone failure when the BBS hung up, when the line has ended, or
  // when its far side went silent. In a key wait (`bytes_first`) an end is left to the read that
  // finds it, after the bytes that came before it.
  void Look(short revents, bool bytes_first);

 protected:
  // `name` is how reports and the sysop's screen call the line ("SOCKET", "/dev/ttyS0").
  explicit CallerLine(std::string name) : name_(std::move(name)) {}

  // One write or read of the line's descriptor, as write(2) and read(2), never blocking.
  virtual ssize_t WriteSome(std::string_view bytes) = 0;
  virtual ssize_t ReadSome(char* into, std::size_t n) = 0;
  // Before a write: the line is ready to take bytes, or this throws (a serial line's modem
  // lines), never waiting past `last_moment` (0 for no limit). Nothing to wait for on most lines.
  virtual void BeforeWrite(double last_moment) { static_cast<void>(last_moment); }
  // The line took nothing more for now: returns once it may take bytes again, never past
  // `last_moment` on the monotonic clock (0 for no limit), or throws what the wait found. Every
  // line judges the caller by progress here: output that stands still for the line's bound
  // while nothing says the caller's side is there is a caller who stopped reading.
  virtual void WaitForRoom(double last_moment) = 0;
  // A write or read failed with `error_number`: throws the failure it means on this line.
  [[noreturn]] virtual void Failed(int error_number);
  // Asks the line's far side what it can tell, when it is time to; throws once it went silent.
  virtual void LookAtFarSide() {}

  // Throws the caller-gone failure of this line for `cause`, with the system's own words when
  // there are any; the line stays gone.
  [[noreturn]] void Gone(GoneCause cause, std::string_view words = {});
  // The same for an end that poll() or an errno told.
  [[noreturn]] void Gone(const LineGone& end);
  // Throws again for the line already gone, or for the BBS's hang-up signal.
  void ThrowIfGone();
  bool gone() const { return gone_.has_value(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::optional<GoneCause> gone_;
  double write_limit_seconds_ = 0;  // a whole write's longest time; 0 for none
  TerminalWindow window_;
};

// Why the caller's line at `fd` is gone, from what poll() said of it: closed for an end of its
// data, a close or half-close, or a terminal's hang-up; on a socket, what its pending error says
// (reset; vanished when the system gave up on a silent peer). Empty while the line is there.
std::optional<LineGone> LineGoneCause(int fd, short revents);

// The cause of a failed read or write of the caller's line, by its errno.
GoneCause CauseOfError(int error_number);

}  // namespace corvreel::linux_platform
