#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/caller_gone.h"
#include "platform/linux/caller_line.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

void LinuxWaiter::HungUp() {
  if (line_ != nullptr) line_->Look(0, true);  // the line's own name and cause
  ThrowCallerGone("LINE", GoneCause::kHungUpByBbs);
}

void LinuxWaiter::Poll(double seconds, Watch watch) {
  // The wait's end on the system's clock, so that waking early to ask the line's far side does
  // not move it.
  const double end = MonotonicNow() + seconds;
  for (;;) {
    // The signal pipe stays readable once a hang-up arrived, so no wait may go on after it.
    if (HangupReceived()) HungUp();
    pollfd fds[3];
    nfds_t count = 0;
    if (SignalFd() >= 0) fds[count++] = {SignalFd(), POLLIN, 0};
    const nfds_t keyboard = count;
    if (keyboard_fd_ >= 0) fds[count++] = {keyboard_fd_, POLLIN, 0};
    const nfds_t link = count;
    const bool watching = line_ != nullptr && line_->WatchFd() >= 0;
    // The caller's line is always watched for its end; for its bytes only in a key wait, so that
    // type-ahead does not wake a pause.
    if (watching) {
      const short events = watch == Watch::kKeyboardAndLink ? POLLIN | POLLRDHUP : POLLRDHUP;
      fds[count++] = {line_->WatchFd(), events, 0};
    }
    const double left = end - MonotonicNow();
    const double look = watching ? line_->NextLookIn() : -1;
    const bool asking = look >= 0 && look < left;  // the line's far side is to be asked first
    const double wait = asking ? look : left;
    const int milliseconds = wait > 0 ? static_cast<int>(std::ceil(wait * 1000.0)) : 0;
    const int woke = poll(fds, count, milliseconds);
    TakeSignals();  // a window's change woke it, or nothing did: the pipe is read empty
    if (HangupReceived()) HungUp();
    // A sysop's terminal that went away would wake every wait at once: stop watching it, and
    // the visit goes on until the caller (or the idle time-out) ends it.
    if (woke > 0 && keyboard_fd_ >= 0 && (fds[keyboard].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      keyboard_fd_ = -1;
    }
    // The sysop's key goes first: an F2 pressed as the line dies ends the program at once, as
    // F2 does, and the line is looked at again by the next wait.
    if (woke > 0 && keyboard_fd_ >= 0 && (fds[keyboard].revents & POLLIN)) return;
    // In a pause the end of the caller's line ends the visit at once. A key wait reads the bytes
    // that came before the end first: the read that finds the end tells why.
    if (watching) line_->Look(woke > 0 ? fds[link].revents : 0, watch == Watch::kKeyboardAndLink);
    // Woken only to ask the line's far side: sleep on to the deadline.
    if (woke != 0 || !asking) return;
  }
}

void LinuxWaiter::WaitForInput(double deadline, Watch watch) {
  const double seconds = deadline - clock_.Monotonic();
  if (seconds <= 0) return;
  Poll(seconds, watch);
}

void LinuxWaiter::CheckLine() {
  if (line_ != nullptr) Poll(0, Watch::kKeyboard);
}

}  // namespace corvreel::linux_platform
