// The built program on a TCP connection handed over in DOOR32.SYS, as today's BBS packages run
// it, when the caller hangs up (whole visits on every line: whole_visit_test.cpp).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

struct SocketLineTest : ::testing::Test {
  fs::path dir = GameDir("socket", "COM1");
  Loopback line;
  // With the caller on the socket, the sysop's screen is where CORVREEL_CONSOLE says, never the
  // door's standard output.
  DoorProcess door{dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
                   {"--dropfile", "door32.sys"}};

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

}  // namespace
}  // namespace corvreel::testing::links
