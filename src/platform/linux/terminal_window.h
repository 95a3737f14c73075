// The caller's window where the line is a terminal: a pseudo-terminal that the BBS sized to the
// caller and sizes again when the caller's window changes (the system then sends SIGWINCH), or a
// serial line the system was told a size for. Read at the first asking and again after each
// SIGWINCH, never in between.
#pragma once

#include <optional>

#include "platform/platform.h"

namespace corvreel::linux_platform {

// The size the system keeps for the terminal at `fd`; empty for no terminal, or a size of 0
// (a terminal no one sized).
std::optional<WindowSize> ReadTerminalWindow(int fd);

class TerminalWindow {
 public:
  // The window of the terminal at `fd`: at the first call, then once after each SIGWINCH that
  // changed it; empty otherwise.
  std::optional<WindowSize> Take(int fd);

 private:
  bool asked_ = false;
  unsigned long seen_changes_ = 0;  // WindowChanges() when last read
  std::optional<WindowSize> last_;
};

}  // namespace corvreel::linux_platform
