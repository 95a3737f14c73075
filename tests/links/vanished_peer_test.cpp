// A caller whose packets stop (no close, no reset: a cable pulled, a router gone) on a real TCP
// connection: in a network namespace of the test's own, with its loopback up, a firewall rule
// drops everything the caller's end sends. The door finds the caller gone within a minute,
// whether it is waiting for a key or writing the reels, and reports a hang-up, not an idle quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// What a child in its own network namespace found, for the test to judge.
struct Outcome {
  char skipped[200] = {};  // why no namespace or firewall could be made; empty when one was
  int exit_status = -1;    // the door's, or -1 when it had not ended within the bound
  double seconds = 0;      // from the caller's packets stopping to the door's end
  char report[600] = {};   // the door's Dorerror.dat
};

bool WriteText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// Moves this process into a network namespace of its own with its loopback up; the reason
// when it cannot.
std::string OwnNetwork() {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWNET) != 0) {
    // Not allowed to: as root of a user namespace of its own, where the system lets users.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      return std::string("no network namespace can be made here: ") + std::strerror(errno);
    }
    WriteText("/proc/self/setgroups", "deny");
    if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "no user namespace of its own can be mapped here";
    }
  }
  const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  const bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0 &&
                  (loopback.ifr_flags |= IFF_UP, ioctl(control, SIOCSIFFLAGS, &loopback) == 0);
  if (control >= 0) close(control);
  if (!up) return "the namespace's loopback cannot be brought up";
  if (std::system("iptables -L INPUT -n >/dev/null 2>&1") != 0) {
    return "iptables cannot be run in the namespace (scripts/deps installs it)";
  }
  return {};
}

// How the caller is occupied when its packets stop.
enum class When { kWaiting, kDuringASpin };

// The visit up to that moment, then every packet of the caller's dropped; the door's end.
Outcome Vanish(When when, const fs::path& dir) {
  Outcome outcome;
  WriteFile(dir / "door32.sys", Door32Sys());
  DoorProcess door{dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
                   {"--dropfile", "door32.sys"}};
  Loopback line;
  StartOnSocket(door, line);
  Terminal client(line.client);
  if (!client.Play(kUpToTheBank)) return outcome;
  if (when == When::kDuringASpin) {
    client.Send("100\r");
    if (!client.Await(prompt::kMenu)) return outcome;
    client.Send("\r");  // the handle is pulled: the reels spin for some seconds
    if (!client.Await("\x1b[")) return outcome;
  }
  sockaddr_in caller{};
  socklen_t length = sizeof caller;
  getsockname(line.client, reinterpret_cast<sockaddr*>(&caller), &length);
  const std::string drop =
      "iptables -A INPUT -p tcp --sport " + std::to_string(ntohs(caller.sin_port)) + " -j DROP";
  if (std::system(drop.c_str()) != 0) {
    std::snprintf(outcome.skipped, sizeof outcome.skipped, "iptables refused a rule");
    return outcome;
  }
  const auto dropped = SteadyClock::now();
  const std::optional<int> status = door.WaitForExit(90);
  outcome.exit_status = status.value_or(-1);
  outcome.seconds = std::chrono::duration<double>(SteadyClock::now() - dropped).count();
  std::snprintf(outcome.report, sizeof outcome.report, "%s",
                ReadFile(dir / "Dorerror.dat").c_str());
  return outcome;
}

// A child that runs Vanish in a network namespace of its own, and tells its outcome.
struct Child {
  pid_t pid = -1;
  int told = -1;

  Child(When when, const fs::path& dir) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    pid = fork();
    if (pid == 0) {
      close(ends[0]);
      Outcome outcome;
      const std::string why = OwnNetwork();
      if (!why.empty()) {
        std::snprintf(outcome.skipped, sizeof outcome.skipped, "%s", why.c_str());
      } else {
        outcome = Vanish(when, dir);
      }
      static_cast<void>(write(ends[1], &outcome, sizeof outcome));
      _exit(0);
    }
    close(ends[1]);
    told = ends[0];
  }

  Outcome Wait() {
    Outcome outcome;
    std::snprintf(outcome.skipped, sizeof outcome.skipped, "the child told nothing");
    Outcome got;
    if (read(told, &got, sizeof got) == static_cast<ssize_t>(sizeof got)) outcome = got;
    close(told);
    waitpid(pid, nullptr, 0);
    return outcome;
  }
};

TEST(VanishedPeer, IsFoundWithinAMinuteWaitingOrWritingAndReportedAsAHangUp) {
  // Both at once, each in a namespace of its own: each waits out the system's time-outs.
  Child waiting(When::kWaiting, GameDir("waiting", "COM1"));
  Child spinning(When::kDuringASpin, GameDir("spinning", "COM1"));
  const Outcome outcomes[] = {waiting.Wait(), spinning.Wait()};
  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(&outcome == &outcomes[0] ? "waiting for a key" : "during a spin");
    if (outcome.skipped[0] != '\0') GTEST_SKIP() << outcome.skipped;
    EXPECT_NE(outcome.exit_status, -1) << "the door was still there after 90 s";
    EXPECT_LT(outcome.seconds, 60);
    // A hang-up, with the system's cause: not an idle quit, not a modem's time-out.
    const std::string report = outcome.report;
    EXPECT_NE(report.find("ERROR: 99 "), std::string::npos) << report;
    const bool named = report.find("DEV: SOCKET vanished") != std::string::npos ||
                       report.find("DEV: SOCKET not answering") != std::string::npos;
    EXPECT_TRUE(named) << report;
  }
}

}  // namespace
}  // namespace corvreel::testing::links
