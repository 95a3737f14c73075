// A line the BBS hands over in DOOR32.SYS: what each type and handle turns out to be, the
// socket link that reads and writes the caller's connection, and whether it speaks telnet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/fake/fake_platform.h"
#include "platform/line_fixture.h"
#include "platform/linux/descriptor_link.h"
#include "platform/linux/linux_link_opener.h"
#include "platform/linux/linux_platform.h"

namespace corvreel::linux_platform {
namespace {

// Both ends of a connected stream socket: the door's and the caller's.
struct SocketPair {
  // A value of -1 marks an end the destructor must not close; a test that closes an end itself
  // sets it to -1.
  int door = -1;
  int caller = -1;
  SocketPair() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    door = ends[0];
    caller = ends[1];
  }
  ~SocketPair() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
};

// In this table only type 2 with a socket and type 1 with a terminal keep their own line; every
// other pairing of type and handle falls back to standard I/O.
TEST(HandedOver, EachTypeAndHandleIsTheLineItReallyIs) {
  SocketPair socket;
  PtyPair terminal;
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // dup takes the lowest free number, and closing it leaves a descriptor number that was open a
  // moment ago but names nothing now.
  const int closed = dup(file);
  close(closed);
  const struct {
    const char* name;
    int type;
    long handle;
    HandedOverLine line;
  } cases[] = {
      {"2 with a socket", 2, socket.door, HandedOverLine::kSocket},
      {"1 with a terminal", 1, terminal.far, HandedOverLine::kTerminal},
      {"0/0", 0, 0, HandedOverLine::kStandardIo},
      {"0/-1", 0, -1, HandedOverLine::kStandardIo},
      {"2/-1", 2, -1, HandedOverLine::kStandardIo},
      {"0 with a socket", 0, socket.door, HandedOverLine::kStandardIo},
      {"2 with a terminal", 2, terminal.far, HandedOverLine::kStandardIo},
      {"1 with a socket", 1, socket.door, HandedOverLine::kStandardIo},
      {"2 with a file", 2, file, HandedOverLine::kStandardIo},
      {"2 with a handle not open", 2, closed, HandedOverLine::kStandardIo},
      {"2 with standard output", 2, 1, HandedOverLine::kStandardIo},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyHandedOver(c.type, c.handle), c.line) << c.name;
  close(file);
}

struct SocketLinkTest : ::testing::Test {
  fake::FakeClock clock;
  // Members are built in declaration order, so clock exists before waiter takes it.
  LinuxWaiter waiter{clock, -1};
  LinuxKeyboard keyboard{-1};
  LinuxConsole console{-1, false};
  std::vector<std::string> notes;
  SocketPair socket;

  // A write to a closed socket must not end the door, even where SIGPIPE is not ignored.
  SocketLinkTest() { std::signal(SIGPIPE, SIG_DFL); }
  // Restores SIGPIPE to ignored and clears the variables the telnet test sets, so later tests see
  // neither.
  ~SocketLinkTest() override {
    std::signal(SIGPIPE, SIG_IGN);
    unsetenv("CORVREEL_TELNET");
    unsetenv("SBBSNODE");
  }
  // Type 2 with the fixture's door end is the pairing the first test classifies as a socket; each
  // test keeps its opener alive while it uses the returned line.
  Link& Open(LinuxLinkOpener& opener) {
    LinkRequest request;
    request.handed_over_type = 2;
    request.handle = socket.door;
    request.speed = 38400;
    return opener.Open(request, notes);
  }
};

TEST_F(SocketLinkTest, TheCallersBytesGoBothWaysUnchanged) {
  LinuxLinkOpener opener(clock, waiter, keyboard, console);
  Link& line = Open(opener);
  EXPECT_EQ(line.Name(), "SOCKET");
  line.Write("\x1b[2J\xdb\n");
  // Six bytes: ESC [ 2 J, then 0xDB and LF, with no CR put before the LF.
  EXPECT_EQ(ReadAvailable(socket.caller, 6), "\x1b[2J\xdb\n");
  ASSERT_EQ(write(socket.caller, "100\r\n", 5), 5);
  // Waits until the caller's bytes reach the door end, so Waiting counts all five.
  AwaitInput(socket.door);
  EXPECT_EQ(line.Waiting(), 5u);
  EXPECT_EQ(line.Read(5), "100\r\n");
  line.Close();  // the connection stays the BBS's
  // The caller can still write after Close, so closing the link did not shut the connection.
  EXPECT_EQ(write(socket.caller, "x", 1), 1);
}

TEST_F(SocketLinkTest, AClosedConnectionIsALostCarrierAtOnceReadingOrWriting) {
  for (bool writing : {false, true}) {
    SocketPair pair;
    // The fixture's Open hands over this pair's door end instead of its own.
    socket.door = pair.door;
    LinuxLinkOpener opener(clock, waiter, keyboard, console);
    Link& line = Open(opener);
    close(pair.caller);
    pair.caller = -1;
    bool gone = false;
    const int code = FailureCodeOf(
        [&] {
          if (writing) {
            // A write to a socket whose peer has closed fails with EPIPE; under SIG_DFL the signal
            // would end the test process unless the link stops it.
            line.Write(std::string(1 << 20, 'x'));
          } else {
            // The closed peer makes the door end readable at end of file, so Waiting is what meets
            // the loss.
            AwaitInput(pair.door);
            line.Waiting();
          }
        },
        &gone);
    // Reading and writing must both fail with kCallerGone, set gone and leave the line without
    // carrier.
    EXPECT_EQ(code, code::kCallerGone) << writing;
    EXPECT_TRUE(gone) << writing;
    EXPECT_FALSE(line.Carrier());
  }
  // The pair's destructor already closed this end, so the fixture must not close it again.
  socket.door = -1;
}

// A socket speaks telnet by default; SBBSNODE turns it off, an explicit on or off in any case
// overrides both, and any other value leaves the default in place.
TEST_F(SocketLinkTest, TelnetIsOnForASocketUnlessTheHostTookItOutOrTheSysopSaysSo) {
  const struct {
    const char* telnet;
    const char* sbbsnode;
    bool speaks;
  } cases[] = {
      {nullptr, nullptr, true},
      {nullptr, "3", false},  // Synchronet's socket carries no telnet
      {"off", nullptr, false},
      {"on", "3", true},
      // In any letter case, as the other settings.
      {"OFF", nullptr, false},
      {"Off", nullptr, false},
      {"ON", "3", true},
      {"yes", "3", false},  // not a choice: the default holds
  };
  for (const auto& c : cases) {
    // Each case sets or clears both variables, so nothing carries over from the case before.
    c.telnet ? setenv("CORVREEL_TELNET", c.telnet, 1) : unsetenv("CORVREEL_TELNET");
    c.sbbsnode ? setenv("SBBSNODE", c.sbbsnode, 1) : unsetenv("SBBSNODE");
    LinuxLinkOpener opener(clock, waiter, keyboard, console);
    EXPECT_EQ(Open(opener).SpeaksTelnet(), c.speaks)
        << (c.telnet ? c.telnet : "-") << (c.sbbsnode ? c.sbbsnode : "-");
  }
}

}  // namespace
}  // namespace corvreel::linux_platform
