// A caller whose packets stop (no close, no reset: a cable pulled, a router gone) on a real TCP
// connection, in network namespaces of the test's own: on the loopback, a firewall rule drops
// everything the caller's end sends; on a 2400-bit/s line (a veth pair between two namespaces,
// each end sending through a token bucket at 2400 bit/s, so that a full packet takes seconds
// each way), everything in and out of the caller's namespace is dropped; behind a queue of
// 200 KB the system's own time-out backs off to minutes, and the door goes by the caller's
// acknowledgements instead. The door finds the caller gone within a minute, whether it is waiting
// for a key, writing the reels or a long screen, and reports a vanished caller, not an idle quit.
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
#include <memory>
#include <string>
#include <vector>

#include "links/real_line_fixture.h"
#include "own_namespaces.h"

namespace corvreel::testing::links {
namespace {

// What a child in network namespaces of its own found, for the test to judge.
struct Outcome {
  char skipped[200] = {};  // why no namespace could be made; empty when one was
  char failed[300] = {};   // a step of the visit that went wrong before the caller vanished
  int exit_status = -1;    // the door's, or -1 when it had not ended within the bound
  double seconds = 0;      // from the caller's packets stopping to the door's end
  char report[600] = {};   // the door's Dorerror.dat
};

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Enters a network namespace of its own; its descriptor, or -1 with `why` said when none can be
// made.
int NewNetwork(std::string& why) {
  why = OwnNamespaces(CLONE_NEWNET);
  return why.empty() ? open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC) : -1;
}

// A caller's connection in network namespaces of this process's own (it stays in the door's):
// the door's end, to hand over, and the caller's client.
struct Network {
  int door_network = -1;
  int caller_network = -1;  // the caller's own namespace on a 2400-bit/s line; -1 on the loopback
  int door = -1;
  int client = -1;

  // The loopback of a namespace of its own; the reason when it cannot be made.
  std::string Loopback() {
    std::string why;
    door_network = NewNetwork(why);
    if (door_network < 0) return why;
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ioctl(control, SIOCSIFFLAGS, &loopback) == 0);
    if (control >= 0) close(control);
    if (!up) return "the namespace's loopback cannot be brought up";
    if (!Run("iptables -L INPUT -n")) {
      return "iptables cannot be run in the namespace (scripts/deps installs it)";
    }
    return Connect(INADDR_LOOPBACK);
  }

  // A veth pair between the door's namespace and the caller's, at full speed until Slow();
  // the reason when it cannot be made.
  std::string VethPair() {
    std::string why;
    caller_network = NewNetwork(why);
    door_network = caller_network < 0 ? -1 : NewNetwork(why);
    if (door_network < 0) return why;
    const std::string caller_path =
        "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(caller_network);
    if (!Run("ip link add door type veth peer name caller netns " + caller_path) ||
        !Run("ip addr add 10.203.0.1/30 dev door && ip link set door up") ||
        !InCallers("ip addr add 10.203.0.2/30 dev caller && ip link set caller up")) {
      return "no veth pair can be made here (ip, of iproute2: scripts/deps installs it)";
    }
    if (!InCallers("iptables -L INPUT -n")) {
      return "iptables cannot be run in the namespace (scripts/deps installs it)";
    }
    return Connect(0x0acb0001);  // 10.203.0.1
  }

  // Both ends of the veth pair send at 2400 bit/s, through a queue of 9000 bytes each (30 s at
  // that speed, as a modem and its terminal server hold); with `deep`, the door's end through a
  // queue of 200 KB, as a busy terminal server's: the system's time-out backs off to minutes.
  bool Slow(bool deep) {
    const std::string bucket = " root tbf rate 2400bit burst 1600 limit ";
    return Run("tc qdisc add dev door" + bucket + (deep ? "200000" : "9000")) &&
           InCallers("tc qdisc add dev caller" + bucket + "9000");
  }

  // Every packet of the caller's side dropped.
  bool Vanish() {
    if (caller_network >= 0) {
      return InCallers("iptables -A OUTPUT -j DROP && iptables -A INPUT -j DROP");
    }
    sockaddr_in caller{};
    socklen_t length = sizeof caller;
    getsockname(client, reinterpret_cast<sockaddr*>(&caller), &length);
    return Run("iptables -A INPUT -p tcp --sport " + std::to_string(ntohs(caller.sin_port)) +
               " -j DROP");
  }

 private:
  // The door's end listens at `address` in the door's namespace; the client connects from the
  // caller's.
  std::string Connect(in_addr_t address) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    socklen_t length = sizeof where;
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
      close(listener);
      return std::string("no listener: ") + std::strerror(errno);
    }
    if (caller_network >= 0) setns(caller_network, CLONE_NEWNET);
    client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    setns(door_network, CLONE_NEWNET);
    if (connected) door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    return door < 0 ? "no connection could be made" : "";
  }
  // Runs `command` in the caller's namespace.
  bool InCallers(const std::string& command) {
    setns(caller_network, CLONE_NEWNET);
    const bool done = Run(command);
    setns(door_network, CLONE_NEWNET);
    return done;
  }
};

// How the caller is occupied when its packets stop, and on which line.
enum class When { kWaiting, kDuringASpin, kLongScreen };
enum class Line { kLoopback, k2400, k2400DeepQueue };

// Reads what comes until the line has been quiet for `seconds`.
void ReadUntilQuiet(Terminal& client, int fd, double seconds) {
  for (pollfd more{fd, POLLIN, 0}; poll(&more, 1, static_cast<int>(seconds * 1000)) == 1;) {
    char block[4096];
    const ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) break;
    client.received.append(block, static_cast<std::size_t>(got));
  }
}

// The visit up to that moment in the network made, then every packet of the caller's dropped;
// the door's end.
void Vanish(When when, Line line, Network& network, const fs::path& dir, Outcome& outcome) {
  auto failed = [&](const std::string& what) {
    std::snprintf(outcome.failed, sizeof outcome.failed, "%s", what.c_str());
  };
  WriteFile(dir / "door32.sys", Door32Sys());
  DoorProcess door{
      dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()}, {"--dropfile", "door32.sys"}};
  door.Inherit(network.door, kHandle);
  door.StartDetached("stdout.txt");
  close(network.door);
  Terminal client(network.client);
  // Up to the bank at full speed; from there on, the line's own speed.
  if (!client.Play(kUpToTheBank)) return failed("the bank never came: " + client.Tail());
  if (line != Line::kLoopback && !network.Slow(line == Line::k2400DeepQueue)) {
    return failed("tc cannot shape the veth pair");
  }
  client.Send("100\r");
  if (!client.Await(prompt::kMenu)) return failed("the machine never came: " + client.Tail());
  if (when == When::kWaiting) {
    ReadUntilQuiet(client, network.client, 3);  // the door waits for a key, everything sent
  } else if (when == When::kLongScreen) {
    client.Send("H");  // the instructions: seconds of output at 2400 bit/s
    const auto asked = SteadyClock::now();
    while (SteadyClock::now() - asked < std::chrono::seconds(1)) {
      ReadUntilQuiet(client, network.client, 0.1);
    }
  } else {
    client.Send("\r");  // the handle is pulled: the reels spin for some seconds
    if (!client.Await("\x1b[")) return failed("the reels never came");
  }
  if (!network.Vanish()) return failed("iptables refused a rule");
  const auto dropped = SteadyClock::now();
  const std::optional<int> status = door.WaitForExit(90);
  outcome.exit_status = status.value_or(-1);
  outcome.seconds = std::chrono::duration<double>(SteadyClock::now() - dropped).count();
  std::snprintf(outcome.report, sizeof outcome.report, "%s",
                ReadFile(dir / "Dorerror.dat").c_str());
}

// A child that runs Vanish in network namespaces of its own, and tells its outcome.
struct Child {
  pid_t pid = -1;
  int told = -1;

  Child(When when, Line line, const fs::path& dir) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    pid = fork();
    if (pid == 0) {
      close(ends[0]);
      Outcome outcome;
      Network network;
      const std::string why = line == Line::kLoopback ? network.Loopback() : network.VethPair();
      if (!why.empty()) {
        std::snprintf(outcome.skipped, sizeof outcome.skipped, "%s", why.c_str());
      } else {
        Vanish(when, line, network, dir, outcome);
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

TEST(VanishedPeer, IsFoundWithinAMinuteWaitingOrWritingOnTheLoopbackOrAt2400Bps) {
  // All at once, each in namespaces of its own: each waits out the time the door takes.
  const struct {
    const char* name;
    const char* dir;
    When when;
    Line line;
  } cases[] = {
      {"waiting for a key, loopback", "waiting", When::kWaiting, Line::kLoopback},
      {"during a spin, loopback", "spinning", When::kDuringASpin, Line::kLoopback},
      {"waiting for a key, 2400 bit/s", "waiting-2400", When::kWaiting, Line::k2400},
      {"a long screen, 2400 bit/s behind a 200-KB queue", "deep-2400", When::kLongScreen,
       Line::k2400DeepQueue},
  };
  std::vector<std::unique_ptr<Child>> children;
  for (const auto& c : cases) {
    children.push_back(std::make_unique<Child>(c.when, c.line, GameDir(c.dir, "COM1")));
  }
  std::vector<Outcome> outcomes;
  for (const auto& child : children) outcomes.push_back(child->Wait());
  for (std::size_t at = 0; at < outcomes.size(); ++at) {
    SCOPED_TRACE(cases[at].name);
    const Outcome& outcome = outcomes[at];
    if (outcome.skipped[0] != '\0') GTEST_SKIP() << outcome.skipped;
    ASSERT_EQ(outcome.failed[0], '\0') << outcome.failed;
    EXPECT_NE(outcome.exit_status, -1) << "the door was still there after 90 s";
    EXPECT_LT(outcome.seconds, 60);
    // A hang-up, with its cause: not an idle quit, not a modem's time-out.
    const std::string report = outcome.report;
    EXPECT_NE(report.find("ERROR: 99 "), std::string::npos) << report;
    EXPECT_NE(report.find("DEV: SOCKET vanished"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace corvreel::testing::links
