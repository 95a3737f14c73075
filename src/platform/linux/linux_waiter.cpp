#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/caller_gone.h"
#include "platform/linux/descriptor_link.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

void LinuxWaiter::Poll(double deadline, Watch watch) {
  // The signal pipe stays readable once a hang-up arrived, so no wait may go on after it.
  if (HangupReceived()) ThrowCallerGone(link_name_, GoneCause::kHungUpByBbs);
  pollfd fds[3];
  nfds_t count = 0;
  if (SignalFd() >= 0) fds[count++] = {SignalFd(), POLLIN, 0};
  const nfds_t keyboard = count;
  if (keyboard_fd_ >= 0) fds[count++] = {keyboard_fd_, POLLIN, 0};
  const nfds_t link = count;
  // The caller's line is always watched for its end; for its bytes only in a key wait, so that
  // type-ahead does not wake a pause.
  if (link_fd_ >= 0) {
    const short events = watch == Watch::kKeyboardAndLink ? POLLIN | POLLRDHUP : POLLRDHUP;
    fds[count++] = {link_fd_, events, 0};
  }
  const double left = deadline - clock_.Monotonic();
  const int milliseconds = left > 0 ? static_cast<int>(std::ceil(left * 1000.0)) : 0;
  const int woke = poll(fds, count, milliseconds);
  if (HangupReceived()) ThrowCallerGone(link_name_, GoneCause::kHungUpByBbs);
  if (woke <= 0) return;
  // A sysop's terminal that went away would wake every wait at once: stop watching it, and
  // the visit goes on until the caller (or the idle time-out) ends it.
  if (keyboard_fd_ >= 0 && (fds[keyboard].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    keyboard_fd_ = -1;
  }
  // In a pause the end of the caller's line ends the visit at once. A key wait reads the bytes
  // that came before the end first: the read that finds the end tells why.
  if (link_fd_ >= 0 && watch == Watch::kKeyboard) {
    if (const auto gone = LineGoneCause(link_fd_, fds[link].revents)) {
      ThrowCallerGone(link_name_, gone->cause,
                      gone->error_number != 0 ? std::strerror(gone->error_number) : "");
    }
  }
}

void LinuxWaiter::WaitForInput(double deadline, Watch watch) {
  if (deadline <= clock_.Monotonic()) return;
  Poll(deadline, watch);
}

void LinuxWaiter::CheckLine() {
  if (link_fd_ >= 0) Poll(0, Watch::kKeyboard);
}

}  // namespace corvreel::linux_platform
