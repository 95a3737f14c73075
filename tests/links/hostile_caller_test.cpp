// The built program against callers who attack the line: one who stops reading, one who hangs
// up in the middle of an animation, and one whose keys reach the door's standard input while
// the door talks to the caller's socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// The door on the caller's socket, its sysop's screen in a log.
struct HostileTest : ::testing::Test {
  fs::path dir = GameDir("hostile", "COM1");
  DoorProcess door{dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
                   {"--dropfile", "door32.sys"}};

  void Start(Loopback& line) {
    WriteFile(dir / "door32.sys", Door32Sys());
    ASSERT_GE(line.door, 0);
    door.Inherit(line.door, kHandle);
    door.StartDetached("stdout.txt");
    close(line.door);
    line.door = -1;
  }
  std::string Report() { return ReadFile(dir / "Dorerror.dat"); }
};

using Seconds = std::chrono::duration<double>;

TEST_F(HostileTest, ACallerWhoStopsReadingIsGoneWithinTheLinesStallWait) {
  Loopback line(4096);
  Start(line);
  Terminal client(line.client);
  ASSERT_TRUE(client.Await("\xff\xfb\x01\xff\xfb\x03"));
  ASSERT_TRUE(client.Play(kUpToTheBank));
  // A mebibyte of keys the bank field refuses, sent at full speed, and nothing read again.
  const std::string flood(1 << 20, '!');
  std::size_t sent = 0;
  const auto started = std::chrono::steady_clock::now();
  while (sent < flood.size() && Seconds(std::chrono::steady_clock::now() - started).count() < 20) {
    const ssize_t done =
        send(line.client, flood.data() + sent, flood.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done > 0) sent += static_cast<std::size_t>(done);
    if (done <= 0) {
      pollfd room{line.client, POLLOUT, 0};
      poll(&room, 1, 100);
    }
  }
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);
  // The line stood still within moments of the flood; the door gave it the 7-second wait.
  EXPECT_LT(Seconds(std::chrono::steady_clock::now() - started).count(), 7 + 5);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  EXPECT_NE(Report().find("DEV: SOCKET not reading"), std::string::npos) << Report();
}

// How the caller leaves in the middle of a spin, and how the report names it.
struct Leaving {
  const char* name;
  void (*leave)(int client);
  bool closes;  // the caller's end is closed
  const char* cause;
};

const Leaving kLeavings[] = {
    {"a half-close", [](int client) { shutdown(client, SHUT_WR); }, false, "closed by the caller"},
    {"a reset",
     [](int client) {
       const linger now{1, 0};
       setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
       close(client);
     },
     true, "reset by the caller"},
};

TEST(HostileLeaving, AHangUpDuringASpinEndsTheDoorWithinAFrame) {
  for (const Leaving& leaving : kLeavings) {
    SCOPED_TRACE(leaving.name);
    const fs::path dir = GameDir("leaving", "COM1");
    WriteFile(dir / "door32.sys", Door32Sys());
    DoorProcess door{dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
                     {"--dropfile", "door32.sys"}};
    Loopback line;
    door.Inherit(line.door, kHandle);
    door.StartDetached("stdout.txt");
    close(line.door);
    line.door = -1;
    Terminal client(line.client);
    ASSERT_TRUE(client.Play(kUpToTheBank));
    client.Send("100\r");
    ASSERT_TRUE(client.Await(prompt::kMenu));
    client.Send("\r");  // the handle is pulled: the reels spin for some seconds
    ASSERT_TRUE(client.Await("\x1b["));
    leaving.leave(line.client);
    if (leaving.closes) line.client = -1;
    const auto left = std::chrono::steady_clock::now();
    EXPECT_EQ(door.WaitForExit(kStepBound), 2);
    // Not at the next key wait after the spin, and with no notice that nobody reads.
    EXPECT_LT(Seconds(std::chrono::steady_clock::now() - left).count(), 1.5);
    EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
    const std::string report = ReadFile(dir / "Dorerror.dat");
    EXPECT_NE(report.find(leaving.cause), std::string::npos) << report;
  }
}

TEST_F(HostileTest, KeysOnStandardInputAreNotTheSysopsWhileTheCallerIsOnTheSocket) {
  // A host that relays the caller through a pseudo-terminal and still hands over the socket:
  // what arrives on the terminal is the caller's, never the sysop's F2, F3 or |.
  Loopback line;
  WriteFile(dir / "door32.sys", Door32Sys());
  door.Inherit(line.door, kHandle);
  const int terminal = door.StartOnPseudoTerminal();
  close(line.door);
  line.door = -1;
  Terminal client(line.client);
  Terminal relayed(terminal);
  ASSERT_TRUE(client.Play(kUpToTheBank));
  relayed.Send("\x1bOQ\x1bOR|\x1b[12~\x1b[13~");  // F2, F3, |, and F2, F3 as xterm sends them
  client.Send("100\r");
  ASSERT_TRUE(client.Play({{prompt::kMenu, "Q"}, {prompt::kLastMonth, "N"}}));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  // Nothing for the sysop went to the terminal: no status line, no screen.
  for (pollfd more{terminal, POLLIN, 0}; poll(&more, 1, 300) == 1;) {
    char block[4096];
    const ssize_t got = read(terminal, block, sizeof block);
    if (got <= 0) break;
    relayed.received.append(block, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(relayed.received.find("\x1b["), std::string::npos) << relayed.Tail();
  // The door said what it chose, for the sysop's log.
  EXPECT_NE(ReadFile(dir / "stderr.txt").find("CORVREEL_LINE=stdio"), std::string::npos);
  close(terminal);
}

}  // namespace
}  // namespace corvreel::testing::links
