#include <poll.h>
#include <unistd.h>

#include <cmath>

#include "platform/failure.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

namespace {

// Ends the wait: the BBS has hung up, so the caller's line is gone for good.
[[noreturn]] void HungUp() {
  Failure gone(code::kDeviceTimeout, "HANGUP", "the BBS hung up");
  gone.caller_gone = true;
  throw gone;
}

}  // namespace

void LinuxWaiter::WaitForInput(double deadline, Watch watch) {
  // The signal pipe stays readable once a hang-up arrived, so no wait may go on after it.
  if (HangupReceived()) HungUp();
  pollfd fds[3];
  nfds_t count = 0;
  if (SignalFd() >= 0) fds[count++] = {SignalFd(), POLLIN, 0};
  const nfds_t keyboard = count;
  if (keyboard_fd_ >= 0) fds[count++] = {keyboard_fd_, POLLIN, 0};
  if (watch == Watch::kKeyboardAndLink && link_fd_ >= 0) fds[count++] = {link_fd_, POLLIN, 0};
  const double left = deadline - clock_.Monotonic();
  if (left <= 0) return;
  const int milliseconds = static_cast<int>(std::ceil(left * 1000.0));
  poll(fds, count, milliseconds);
  if (HangupReceived()) HungUp();
  // A sysop's terminal that went away would wake every wait at once: stop watching it, and
  // the visit goes on until the caller (or the idle time-out) ends it.
  if (keyboard_fd_ >= 0 && (fds[keyboard].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    keyboard_fd_ = -1;
  }
}

}  // namespace corvreel::linux_platform
