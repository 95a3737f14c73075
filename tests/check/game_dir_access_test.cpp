// The game directory check as the BBS's user: what that user may not read or write is named.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "check/check_fixture.h"

namespace corvreel {
namespace {

namespace fs = std::filesystem;
using testing::CheckTest;

// Runs the check as a user whom file permissions stop: this one, or "nobody" when the tests
// run as root (whom permissions never stop). The game directory then belongs to that user.
std::string UserName() {
  const passwd* entry = getpwuid(geteuid());
  return entry ? entry->pw_name : std::to_string(geteuid());
}

struct AccessTest : CheckTest {
  static constexpr uid_t kNobody = 65534;

  AccessTest() {
    if (geteuid() != 0) return;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      EXPECT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
    }
    EXPECT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
  }
  int CheckAsUser() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      if (geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
        _exit(99);
      }
      const int status = Check();
      (void)!write(pipe_fds[1], output.data(), output.size());
      _exit(status);
    }
    close(pipe_fds[1]);
    output.clear();
    char block[4096];
    for (ssize_t got; (got = read(pipe_fds[0], block, sizeof block)) > 0;) {
      output.append(block, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(AccessTest, WhatTheBbsUserMayNotReadOrWriteIsNamed) {
  struct {
    std::string piece;
    fs::path path;
    mode_t mode;
    std::string named;
  } cases[] = {
      {"a read-only directory", dir, 0555,
       "FAILED  game directory: this user may not read and write in it (Permission denied), so "
       "every visit would end with error 75. It belongs to "},
      {"a read-only player file", dir / "Player.$$$", 0444,
       "FAILED  player file Player.$$$: this user may not read and write it (Permission "
       "denied), so every visit would end with error 75. It belongs to "},
      {"an unreadable screen file", dir / "CORVREEL.IMG", 0200,
       "FAILED  screen file CORVREEL.IMG: this user may not read it (Permission denied)."},
      {"a read-only lock file", dir / "Player.LCK", 0444,
       "FAILED  lock Player.LCK: this user may not read and write it (Permission denied), so "
       "every visit would end with error 75. It belongs to "},
      {"a read-only error log", dir / "Dorerror.dat", 0444,
       "FAILED  error log Dorerror.dat: this user may not write it (Permission denied)"},
  };
  ASSERT_EQ(CheckAsUser(), kDirectoryReady) << output;
  for (const auto& c : cases) {
    const auto mode = fs::status(c.path).permissions();
    fs::permissions(c.path, static_cast<fs::perms>(c.mode));
    EXPECT_EQ(CheckAsUser(), kDirectoryNotReady) << c.piece << "\n" << output;
    const std::vector<std::string> failed = Lines("FAILED");
    ASSERT_EQ(failed.size(), 1u) << c.piece << "\n" << output;
    EXPECT_TRUE(failed[0].starts_with(c.named)) << c.piece << "\n" << failed[0];
    // The owner, group and mode, and the commands that mend it, with the file's whole path.
    const std::string user = geteuid() == 0 ? "nobody" : UserName();
    EXPECT_NE(failed[0].find(" It belongs to " + user + ", group "), std::string::npos)
        << failed[0];
    EXPECT_NE(failed[0].find(": as root, chown " + user + " '" + c.path.string() + "' && chmod u+"),
              std::string::npos)
        << failed[0];
    fs::permissions(c.path, mode);
  }
}

}  // namespace
}  // namespace corvreel
