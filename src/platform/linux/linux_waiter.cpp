#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "platform/failure.h"
#include "platform/linux/descriptor_link.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

namespace {

// Ends the wait: the caller's line is gone for good.
[[noreturn]] void CallerGone(const std::string& device, const std::string& why) {
  Failure gone(code::kDeviceTimeout, device, why);
  gone.caller_gone = true;
  throw gone;
}

}  // namespace

void LinuxWaiter::Poll(double deadline, Watch watch) {
  // The signal pipe stays readable once a hang-up arrived, so no wait may go on after it.
  if (HangupReceived()) CallerGone("HANGUP", "hung up by the BBS");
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
  if (HangupReceived()) CallerGone("HANGUP", "hung up by the BBS");
  if (woke <= 0) return;
  // A sysop's terminal that went away would wake every wait at once: stop watching it, and
  // the visit goes on until the caller (or the idle time-out) ends it.
  if (keyboard_fd_ >= 0 && (fds[keyboard].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    keyboard_fd_ = -1;
  }
  // In a pause the end of the caller's line ends the visit at once. A key wait reads the bytes
  // that came before the end first: the read that finds the end tells why.
  if (link_fd_ >= 0 && watch == Watch::kKeyboard) {
    const std::string cause = LineGoneCause(link_fd_, fds[link].revents);
    if (!cause.empty()) CallerGone(link_name_ + " " + cause, link_name_ + ": " + cause);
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
