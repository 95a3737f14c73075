// A test's child process in namespaces of its own (its own mounts, its own network), made as
// root of a user namespace of its own where the system does not let it otherwise.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace corvreel::testing {

// Writes `text` to a file of /proc; false when it cannot.
inline bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// Moves this process into new namespaces of `kinds` (CLONE_NEWNS, CLONE_NEWNET...); the reason
// when it cannot.
inline std::string OwnNamespaces(int kinds) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(kinds) == 0) return {};
  if (unshare(CLONE_NEWUSER | kinds) != 0) {
    return std::string("no namespace can be made here: ") + std::strerror(errno);
  }
  WriteProcFile("/proc/self/setgroups", "deny");
  if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return "no user namespace of its own can be mapped here";
  }
  return {};
}

}  // namespace corvreel::testing
