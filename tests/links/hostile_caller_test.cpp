// The built program against callers who attack the line: one who stops reading, one who hangs
// up in the middle of an animation, and one whose keys reach the door's standard input while
// the door talks to the caller's socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// The door on the caller's socket, its sysop's screen in a log.
struct HostileTest : ::testing::Test {
  fs::path dir = GameDir("hostile", "COM1");
  DoorProcess door{
      dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()}, {"--dropfile", "door32.sys"}};

  void Start(Loopback& line) {
    WriteFile(dir / "door32.sys", Door32Sys());
    StartOnSocket(door, line);
  }
  std::string Report() { return ReadFile(dir / "Dorerror.dat"); }
};

using Seconds = std::chrono::duration<double>;

// Sends a mebibyte of keys the bank's field refuses at full speed, reading nothing, for at most
// `seconds`; returns when the door stopped taking them or the time is up.
void FloodWithoutReading(int client, double seconds) {
  const std::string flood(1 << 20, '!');
  std::size_t sent = 0;
  const auto started = std::chrono::steady_clock::now();
  while (sent < flood.size() &&
         Seconds(std::chrono::steady_clock::now() - started).count() < seconds) {
    const ssize_t done =
        send(client, flood.data() + sent, flood.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done > 0) sent += static_cast<std::size_t>(done);
    if (done < 0 && errno != EAGAIN) return;  // the door has gone
    if (done <= 0) {
      pollfd room{client, POLLOUT, 0};
      poll(&room, 1, 100);
    }
  }
}

// A line that tells nothing of the caller's side (a local socket, as a front end on the same
// machine hands over): output that stands still for the modem's 7 seconds is a caller gone.
TEST_F(HostileTest, ACallerWhoStopsReadingOnALineWithoutAcknowledgementsIsGoneAfterTheStallWait) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  for (const int end : ends) {
    const int window = 4096;
    setsockopt(end, SOL_SOCKET, SO_SNDBUF, &window, sizeof window);
    setsockopt(end, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  }
  WriteFile(dir / "door32.sys", Door32Sys());
  door.Inherit(ends[0], kHandle);
  door.StartDetached("stdout.txt");
  close(ends[0]);
  Terminal client(ends[1]);
  ASSERT_TRUE(client.Play(kUpToTheBank));
  const auto started = std::chrono::steady_clock::now();
  FloodWithoutReading(ends[1], 20);
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);
  EXPECT_LT(Seconds(std::chrono::steady_clock::now() - started).count(), 7 + 5);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), PlayersFile());
  EXPECT_NE(Report().find("DEV: SOCKET stopped reading"), std::string::npos) << Report();
  close(ends[1]);
}

// A caller on TCP who stops reading while the door's output still comes: the door's window onto
// it shuts. Its side still answers what the system asks (the probes of a shut window, or the data
// resent that its memory, shrunk after the connection was made, could not hold), so it is there,
// only slow: kept up to the idle limit, five minutes after its last key. Once it reads again the
// visit goes on to its end.
struct StoppedReader {
  fs::path dir;
  DoorProcess door;
  Loopback line;

  // `shrunk`: the caller's receive buffer and the door's send buffer made 4 KiB after the
  // connection was made, not before.
  StoppedReader(const std::string& name, bool shrunk)
      : dir(GameDir(name, "COM1")),
        door{dir,
             {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
             {"--dropfile", "door32.sys"}},
        line(shrunk ? 0 : 4096) {
    if (shrunk) {
      const int window = 4096;
      setsockopt(line.client, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
      setsockopt(line.door, SOL_SOCKET, SO_SNDBUF, &window, sizeof window);
    }
    WriteFile(dir / "door32.sys", Door32Sys());
    StartOnSocket(door, line);
  }
};

TEST(HostileCaller, AStoppedReaderOnTcpIsKeptWhileItsSideAnswers) {
  StoppedReader probed("probed", false);
  StoppedReader resent("resent", true);
  for (StoppedReader* reader : {&probed, &resent}) {
    Terminal client(reader->line.client);
    ASSERT_TRUE(client.Play(kUpToTheBank)) << reader->dir;
    FloodWithoutReading(reader->line.client, 2);
  }
  // A minute and a half with the doors' output standing still (both at once): well past the
  // stall wait, and past any limit on unacknowledged data that would end the connection.
  EXPECT_EQ(probed.door.WaitForExit(90), std::nullopt) << ReadFile(probed.dir / "Dorerror.dat");
  EXPECT_EQ(resent.door.WaitForExit(0), std::nullopt) << ReadFile(resent.dir / "Dorerror.dat");
  // The caller whose window was probed reads again (the echoes of the flood it sent) until the
  // door is quiet, and answers the bank. (The other one's data waits for the system's next
  // resending, by now a minute or two away.)
  Terminal client(probed.line.client);
  for (pollfd more{probed.line.client, POLLIN, 0}; poll(&more, 1, 1000) == 1;) {
    char block[65536];
    if (read(probed.line.client, block, sizeof block) <= 0) break;
  }
  client.Send("\b100\r");
  ASSERT_TRUE(client.Play({{prompt::kMenu, "Q"}, {prompt::kLastMonth, "N"}}));
  EXPECT_EQ(probed.door.WaitForExit(kStepBound), 0);
  EXPECT_EQ(ReadFile(probed.dir / "Player.$$$"), SavedPlayers());
}

// A telnet client's Synch: IAC, then DM sent as urgent data. The DM stays in the stream, so the
// pair is one command and no stray IAC swallows the caller's next key.
TEST_F(HostileTest, ATelnetSynchLeavesTheNextKeyAlone) {
  Loopback line;
  Start(line);
  Terminal client(line.client);
  ASSERT_TRUE(client.Play(kUpToTheBank));
  client.Send("1");
  ASSERT_TRUE(client.Await("1"));
  ASSERT_EQ(send(line.client, "\xff", 1, 0), 1);
  ASSERT_EQ(send(line.client, "\xf2", 1, MSG_OOB), 1);
  client.Send("00\r");
  ASSERT_TRUE(client.Await(prompt::kMenu));
  // The amount was taken and echoed as typed: $100, not $10.
  EXPECT_NE(client.received.find("100\r"), std::string::npos) << client.Tail();
  client.Send("Q");
  ASSERT_TRUE(client.Play({{prompt::kLastMonth, "N"}}));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);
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
    DoorProcess door{
        dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()}, {"--dropfile", "door32.sys"}};
    Loopback line;
    StartOnSocket(door, line);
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
