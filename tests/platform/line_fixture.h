// Real lines for the Linux platform's tests: a pseudo-terminal pair, reading what arrives, and
// the failure code of a step.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/failure.h"

namespace corvreel::linux_platform {

// A pseudo-terminal pair: the door opens the far end by name, the test plays the caller's modem
// on the near end.
struct PtyPair {
  int near = -1;
  int far = -1;
  std::string far_name;
  PtyPair() {
    EXPECT_EQ(openpty(&near, &far, nullptr, nullptr, nullptr), 0);
    char name[64] = {};
    EXPECT_EQ(ttyname_r(far, name, sizeof name), 0);  // pairs made at once in several threads
    far_name = name;
  }
  ~PtyPair() {
    if (near >= 0) close(near);
    if (far >= 0) close(far);
  }
  void CloseNear() {
    close(near);
    near = -1;
  }
};

// Blocks until `fd` has something to read (or has hung up).
inline void AwaitInput(int fd) {
  pollfd ready{fd, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1);
}

inline std::string ReadAvailable(int fd, std::size_t count) {
  std::string bytes;
  while (bytes.size() < count) {
    AwaitInput(fd);
    char block[256];
    const ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  return bytes;
}

inline int FailureCodeOf(const std::function<void()>& step, bool* gone = nullptr) {
  try {
    step();
  } catch (const Failure& failure) {
    if (gone != nullptr) *gone = failure.caller_gone;
    return failure.code;
  }
  return 0;
}

}  // namespace corvreel::linux_platform
