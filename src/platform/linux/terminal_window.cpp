#include "platform/linux/terminal_window.h"

#include <sys/ioctl.h>

#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {

std::optional<WindowSize> ReadTerminalWindow(int fd) {
  winsize size{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_col, size.ws_row};
}

std::optional<WindowSize> TerminalWindow::Take(int fd) {
  // The count is read before the size: a change signalled while it is read is read again.
  const unsigned long changes = WindowChanges();
  if (asked_ && changes == seen_changes_) return std::nullopt;
  asked_ = true;
  seen_changes_ = changes;
  const std::optional<WindowSize> size = ReadTerminalWindow(fd);
  if (!size || size == last_) return std::nullopt;
  last_ = size;
  return size;
}

}  // namespace corvreel::linux_platform
