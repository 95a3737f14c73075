#include "platform/linux/linux_processes.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace corvreel::linux_platform {

long LinuxProcesses::OwnId() {
  return static_cast<long>(::getpid());
}

bool LinuxProcesses::Running(long id) {
  // Signal 0 tests without sending; another user's process answers "not permitted".
  if (id <= 0 || id > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

unsigned LinuxProcesses::UserId() {
  return ::geteuid();
}

unsigned LinuxProcesses::GroupId() {
  return ::getegid();
}

}  // namespace corvreel::linux_platform
