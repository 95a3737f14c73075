// The built program on a TCP connection handed over in DOOR32.SYS, as today's BBS packages run
// it, when the caller hangs up, and the BBS's socket settings after the door, however it ended
// (whole visits on every line: whole_visit_test.cpp).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

struct SocketLineTest : ::testing::Test {
  fs::path dir = GameDir("socket", "COM1");
  Loopback line;
  // With the caller on the socket, the sysop's screen is where CORVREEL_CONSOLE says, never the
  // door's standard output.
  DoorProcess door{
      dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()}, {"--dropfile", "door32.sys"}};

  void SetUp() override {
    WriteFile(dir / "door32.sys", Door32Sys());
    StartOnSocket(door, line);
  }
};

TEST_F(SocketLineTest, TheClientHangingUpEndsTheDoorAtOnceWithAReport) {
  Terminal client(line.client);
  ASSERT_TRUE(client.Play(kUpToTheBank));
  close(line.client);
  line.client = -1;
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  EXPECT_NE(ReadFile(dir / "console.txt").find("** LOST CARRIER **"), std::string::npos);
  const std::string report = ReadFile(dir / "Dorerror.dat");
  EXPECT_NE(report.find("Mode:SOCKET"), std::string::npos) << report;
  EXPECT_NE(report.find("ERROR: 99"), std::string::npos) << report;
  // The report names what the door saw.
  EXPECT_NE(report.find("DEV: SOCKET closed by the caller"), std::string::npos) << report;
}

// The settings of a socket that the door changes for its visit.
struct Settings {
  int keep_alive, idle, interval, count, user_timeout, urgent_inline;
  bool operator==(const Settings&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "keep-alive " << s.keep_alive << " " << s.idle << "/" << s.interval << "/"
               << s.count << ", user time-out " << s.user_timeout << ", urgent in line "
               << s.urgent_inline;
  }
};

Settings SettingsOf(int fd) {
  Settings settings{};
  const struct {
    int level, name;
    int* value;
  } options[] = {
      {SOL_SOCKET, SO_KEEPALIVE, &settings.keep_alive},
      {IPPROTO_TCP, TCP_KEEPIDLE, &settings.idle},
      {IPPROTO_TCP, TCP_KEEPINTVL, &settings.interval},
      {IPPROTO_TCP, TCP_KEEPCNT, &settings.count},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, &settings.user_timeout},
      {SOL_SOCKET, SO_OOBINLINE, &settings.urgent_inline},
  };
  for (const auto& option : options) {
    socklen_t length = sizeof(int);
    EXPECT_EQ(getsockopt(fd, option.level, option.name, option.value, &length), 0);
  }
  return settings;
}

void Set(int fd, const Settings& settings) {
  const int values[][3] = {
      {SOL_SOCKET, SO_KEEPALIVE, settings.keep_alive},
      {IPPROTO_TCP, TCP_KEEPIDLE, settings.idle},
      {IPPROTO_TCP, TCP_KEEPINTVL, settings.interval},
      {IPPROTO_TCP, TCP_KEEPCNT, settings.count},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, settings.user_timeout},
      {SOL_SOCKET, SO_OOBINLINE, settings.urgent_inline},
  };
  for (const auto& value : values) {
    ASSERT_EQ(setsockopt(fd, value[0], value[1], &value[2], sizeof value[2]), 0);
  }
}

// A door that dies of a fault, one the BBS ends, and one whose caller quits all leave the BBS's
// socket as the BBS set it: the BBS goes on with the caller on it.
TEST(SocketSettings, TheBbsGetsItsOwnBackHoweverTheDoorEnds) {
  // The BBS's own: keep-alives off after two minutes, a 12.345-s limit on unacknowledged data.
  const Settings bbs{0, 120, 30, 3, 12345, 0};
  const struct {
    const char* name;
    int signal;  // 0: the caller quits
    int status;  // the door's exit status; -1 for an end by the signal
  } ways[] = {
      {"SIGSEGV", SIGSEGV, -1}, {"SIGABRT", SIGABRT, -1}, {"SIGBUS", SIGBUS, -1},
      {"SIGFPE", SIGFPE, -1},   {"SIGILL", SIGILL, -1},   {"SIGQUIT", SIGQUIT, -1},
      {"SIGTERM", SIGTERM, 2},  {"quit", 0, 0},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const fs::path dir = GameDir(way.name, "COM1");
    WriteFile(dir / "door32.sys", Door32Sys());
    DoorProcess door{
        dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()}, {"--dropfile", "door32.sys"}};
    Loopback line;
    Set(line.door, bbs);
    const int kept = dup(line.door);  // the BBS's hold on the connection
    StartOnSocket(door, line);
    Terminal client(line.client);
    ASSERT_TRUE(client.Play(kUpToTheBank));
    EXPECT_NE(SettingsOf(kept), bbs);  // the door's own for the visit
    if (way.signal != 0) {
      kill(door.pid(), way.signal);
    } else {
      client.Send("100\r");
      ASSERT_TRUE(client.Play({{prompt::kMenu, "Q"}, {prompt::kLastMonth, "N"}}));
    }
    EXPECT_EQ(door.WaitForExit(kStepBound), way.status);
    EXPECT_EQ(SettingsOf(kept), bbs);
    close(kept);
  }
}

}  // namespace
}  // namespace corvreel::testing::links
