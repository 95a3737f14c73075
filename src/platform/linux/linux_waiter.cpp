#include <poll.h>
#include <unistd.h>

#include <cmath>

#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

void LinuxWaiter::WaitForInput(double deadline, Watch watch) {
  pollfd fds[3];
  nfds_t count = 0;
  if (SignalFd() >= 0) fds[count++] = {SignalFd(), POLLIN, 0};
  if (keyboard_fd_ >= 0) fds[count++] = {keyboard_fd_, POLLIN, 0};
  if (watch == Watch::kKeyboardAndLink && link_fd_ >= 0) fds[count++] = {link_fd_, POLLIN, 0};
  const double left = deadline - clock_.Monotonic();
  if (left <= 0) return;
  const int milliseconds = static_cast<int>(std::ceil(left * 1000.0));
  poll(fds, count, milliseconds);
  // A hang-up shows at the next read or write of the caller's line; nothing to do here.
}

}  // namespace corvreel::linux_platform
