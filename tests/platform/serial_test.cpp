/*
 * Tests SerialLink on a pseudo-terminal: line settings, bytes passing unchanged, missing modem
 * lines, hang-up and bad names. It also tests the modem-status byte and the wait for modem lines
 * on a fake clock, the standard-I/O link LinuxLinkOpener makes for a port set to "stdio", the
 * mapping of port names to devices, and a real pair made by socat. Every hang-up, whether from
 * closing the near end or one end of a pipe, must surface as a Failure with code kCallerGone and
 * caller_gone set.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "door_fixture.h"
#include "platform/failure.h"
#include "platform/fake/fake_platform.h"
#include "platform/line_fixture.h"
#include "platform/linux/linux_link_opener.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/serial_link.h"
#include "text_shape.h"

namespace corvreel::linux_platform {
namespace {

// Each test gets a fresh pseudo-terminal pair and clock. `notes` collects the link's remarks, and
// stays empty when the line opens as asked.
struct SerialTest : ::testing::Test {
  fake::FakeClock clock;
  std::vector<std::string> notes;
  PtyPair pty;
};

TEST_F(SerialTest, TheLineOpensRaw8N1AtTheTrueSpeedAndKeepsDtrOnClose) {
  SerialLink line(pty.far_name, 28800, clock, notes);
  // The speed is read back from the descriptor, so 28800 must come back as itself.
  EXPECT_EQ(SerialSpeed(line.fd()), 28800u);
  termios mode{};
  ASSERT_EQ(tcgetattr(line.fd(), &mode), 0);
  EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // The line is 8 data bits, no parity and one stop bit. HUPCL is off so closing does not drop
  // DTR, and CLOCAL is on so the modem lines do not block opening or reading.
  EXPECT_FALSE(mode.c_cflag & (PARENB | CSTOPB | HUPCL));
  EXPECT_TRUE(mode.c_cflag & CLOCAL);
  EXPECT_FALSE(mode.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(mode.c_oflag & OPOST);
  // IXON off means Ctrl-S and Ctrl-Q are plain data. ISTRIP off keeps the eighth bit of CP437
  // bytes.
  EXPECT_FALSE(mode.c_iflag & (ICRNL | IXON | ISTRIP));
  EXPECT_TRUE(notes.empty());
}

TEST_F(SerialTest, BytesPassUnchangedBothWays) {
  SerialLink line(pty.far_name, 19200, clock, notes);
  const std::string screen = "A\nB\r\x1b[0m\xdb\x0e\x00Z";
  // The ten bytes include LF, CR, an escape sequence and high bytes. With OPOST off, none of them
  // is translated on the way out.
  line.Write(std::string(screen.data(), 10));
  EXPECT_EQ(ReadAvailable(pty.near, 10), std::string(screen.data(), 10));

  // CR and DEL arrive unchanged because ICRNL and canonical editing are off. Waiting counts the
  // buffered bytes, and the two reads take them in order.
  ASSERT_EQ(write(pty.near, "q\r\x7f", 3), 3);
  AwaitInput(line.fd());
  EXPECT_EQ(line.Waiting(), 3u);
  EXPECT_EQ(line.Read(1), "q");
  EXPECT_EQ(line.Read(2), "\r\x7f");
  EXPECT_EQ(line.Waiting(), 0u);
}

TEST_F(SerialTest, APseudoTerminalHasNoModemLinesAndCountsAsConnected) {
  SerialLink line(pty.far_name, 9600, clock, notes);
  EXPECT_TRUE(line.Carrier());
  // With no modem lines the status is 0xB0, the same byte ModemStatusByte gives for CD, DSR and
  // CTS.
  EXPECT_EQ(line.ModemStatus(), 0xB0);
  // (0, 0) asks for nothing and succeeds. A real address and IRQ give a message naming the device.
  EXPECT_EQ(line.ApplyPortSettings(0, 0), std::nullopt);
  EXPECT_EQ(line.ApplyPortSettings(0x2E8, 5), pty.far_name + " has no UART address or IRQ to set");
}

TEST_F(SerialTest, WhenTheOtherEndClosesTheCallerIsGoneForGood) {
  SerialLink line(pty.far_name, 9600, clock, notes);
  pty.CloseNear();
  bool gone = false;
  EXPECT_EQ(FailureCodeOf([&] { line.Write("X"); }, &gone), code::kCallerGone);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(line.Carrier());
  // The 0x80 bit, set in a connected line's 0xB0, is clear once the caller is gone.
  EXPECT_EQ(line.ModemStatus() & 0x80, 0);
}

TEST_F(SerialTest, AnUnusablePortIsABadName) {
  const auto dir = testing::FreshDir("serial");
  testing::WriteFile(dir / "plain", "");
  struct {
    std::string device;
    double speed;
  } cases[] = {
      {"/dev/corvreel-no-such-port", 19200},
      {(dir / "plain").string(), 19200},  // not a serial line
      {pty.far_name, 0},                  // no such speed
      {pty.far_name, 2400.5},
  };
  for (const auto& c : cases) {
    // The link is built inside the lambda so that a Failure from its constructor reaches
    // FailureCodeOf. A missing device, a regular file, speed 0 and a fractional speed all give
    // kBadFileNameOnly.
    EXPECT_EQ(FailureCodeOf([&] { SerialLink line(c.device, c.speed, clock, notes); }),
              code::kBadFileNameOnly)
        << c.device << " " << c.speed;
  }
}

TEST(ModemLines, LinuxBitsBecomeThePcStatusByte) {
  EXPECT_EQ(ModemStatusByte(TIOCM_CD | TIOCM_DSR | TIOCM_CTS), 0xB0);
  EXPECT_EQ(ModemStatusByte(TIOCM_RI | TIOCM_RTS | TIOCM_DTR), 0x40);
  EXPECT_EQ(ModemStatusByte(0), 0);
}

TEST(ModemLines, AWriteWaitsUpToSevenSecondsForAllThreeLines) {
  fake::FakeClock clock;
  // Carrier and data-set-ready are up; clear-to-send comes up after 2 seconds.
  auto rising = [&]() -> std::optional<int> { return clock.Monotonic() >= 2.0 ? 0xB0 : 0xA0; };
  // The status changes from 0xA0 to 0xB0 at second 2, and the wait returns true within 0.06 s of
  // that, so it polls in small steps.
  EXPECT_TRUE(WaitForModemLines(clock, kModemWaitSeconds, rising));
  EXPECT_NEAR(clock.Monotonic(), 2.0, 0.06);

  fake::FakeClock later;
  auto no_carrier = []() -> std::optional<int> { return 0x30; };
  // A status that never satisfies the wait makes it give up at exactly 7.0 on the fake clock.
  EXPECT_FALSE(WaitForModemLines(later, kModemWaitSeconds, no_carrier));
  EXPECT_DOUBLE_EQ(later.Monotonic(), 7.0);

  fake::FakeClock never;
  // No modem lines at all (nullopt) passes at once, without a single sleep.
  EXPECT_TRUE(WaitForModemLines(never, kModemWaitSeconds, [] { return std::optional<int>(); }));
  EXPECT_EQ(never.sleeps, 0);
}

// The door's standard I/O on a pseudo-terminal in its default cooked mode, as a BBS runs it.
struct StdioTest : ::testing::Test {
  fake::FakeClock clock;
  PtyPair pty;
  // The waiter and keyboard start on fd 0. Opening a standard-I/O link takes the keyboard away, as
  // checked below.
  LinuxWaiter waiter{clock, 0};
  LinuxKeyboard keyboard{0};
  LinuxConsole console{-1, false};
  // CORVREEL_CONSOLE sends console output to this file once the caller owns standard I/O.
  std::filesystem::path console_file = testing::FreshDir("console") / "console.log";
  std::vector<std::string> notes;

  // COM2 maps to standard I/O. SIGPIPE is ignored so that writing into a pipe with no reader fails
  // with an error instead of killing the test process.
  StdioTest() {
    setenv("CORVREEL_COM2", "stdio", 1);
    setenv("CORVREEL_CONSOLE", console_file.c_str(), 1);
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~StdioTest() override {
    // Unset again so that later tests see the default port mapping.
    unsetenv("CORVREEL_COM2");
    unsetenv("CORVREEL_CONSOLE");
  }
  LinkRequest Com2() {
    LinkRequest request;
    request.port = "COM2:";
    request.speed = 38400;
    return request;
  }
};

TEST_F(StdioTest, TheCallerTakesStandardIoInRawModeAndTheConsoleMovesAway) {
  {
    // The pseudo-terminal's far end serves as both the input and output descriptor. The opener
    // puts it in raw mode, and its destruction at the block's end restores the cooked mode checked
    // after.
    LinuxLinkOpener opener(clock, waiter, keyboard, console, pty.far, pty.far);
    Link& line = opener.Open(Com2(), notes);
    termios mode{};
    tcgetattr(pty.far, &mode);
    EXPECT_FALSE(mode.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(mode.c_oflag & OPOST);
    // -1 shows the local keyboard no longer reads from the descriptor the caller now owns.
    EXPECT_EQ(keyboard.fd(), -1);

    line.Write("ONE\nTWO");
    EXPECT_EQ(ReadAvailable(pty.near, 7), "ONE\nTWO");  // no CR added
    console.Write("SYSOP");
    EXPECT_EQ(testing::ReadFile(console_file), "SYSOP");
  }
  termios after{};
  tcgetattr(pty.far, &after);
  EXPECT_TRUE(after.c_lflag & ICANON);  // given back as it was
  EXPECT_TRUE(after.c_oflag & OPOST);
}

TEST_F(StdioTest, EndOfInputIsALostCarrierAtOnce) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The pipe's read end is the caller's input. Closing its write end gives end-of-file, which even
  // a Waiting query reports as a hang-up.
  LinuxLinkOpener opener(clock, waiter, keyboard, console, pipe_fds[0], pty.far);
  Link& line = opener.Open(Com2(), notes);
  close(pipe_fds[1]);
  bool gone = false;
  EXPECT_EQ(FailureCodeOf([&] { line.Waiting(); }, &gone), code::kCallerGone);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(line.Carrier());
  close(pipe_fds[0]);
}

TEST_F(StdioTest, AFailedWriteIsALostCarrierAtOnce) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // With the read end closed, a write fails with EPIPE because SIGPIPE is ignored, and the link
  // reports that as the caller gone.
  LinuxLinkOpener opener(clock, waiter, keyboard, console, pty.far, pipe_fds[1]);
  Link& line = opener.Open(Com2(), notes);
  close(pipe_fds[0]);
  bool gone = false;
  EXPECT_EQ(FailureCodeOf([&] { line.Write("X"); }, &gone), code::kCallerGone);
  EXPECT_TRUE(gone);
  close(pipe_fds[1]);
}

// A pseudo-terminal whose other end closes is the caller's hang-up, in the same words on standard
// I/O and on a serial port, whether a write, a read or a pause finds it.
TEST_F(StdioTest, AClosedPseudoTerminalIsClosedByTheCallerWritingReadingOrPausing) {
  const struct {
    const char* name;
    std::function<void(Link&)> notice;
  } ways[] = {
      {"writing", [](Link& line) { line.Write("X"); }},
      {"reading", [](Link& line) { line.Read(16); }},
      {"pausing", [this](Link&) { waiter.WaitForInput(clock.Monotonic() + 5, Watch::kKeyboard); }},
  };
  for (const bool standard_io : {true, false}) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(standard_io ? "standard I/O, " : "serial, ") + way.name);
      PtyPair caller;
      // The same descriptor serves both ways. For the serial runs, COM1 names the far end, so the
      // opener opens it as a SerialLink.
      LinuxLinkOpener opener(clock, waiter, keyboard, console, caller.far, caller.far);
      LinkRequest request = Com2();
      if (!standard_io) {
        request.port = "COM1:";
        setenv("CORVREEL_COM1", caller.far_name.c_str(), 1);
      }
      Link& line = opener.Open(request, notes);
      // Unset right after opening, since the device is already open.
      unsetenv("CORVREEL_COM1");
      caller.CloseNear();
      try {
        way.notice(line);
        ADD_FAILURE() << "nothing noticed the hang-up";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, code::kCallerGone);
        EXPECT_TRUE(failure.caller_gone);
        // The device is named "STDIO" on standard I/O and by its path on a serial port.
        EXPECT_EQ(failure.device,
                  (standard_io ? std::string("STDIO") : caller.far_name) + " closed by the caller");
      }
    }
  }
}

TEST(PortDevices, PortsMapToTheEnvironmentOrTheStandardSerialDevices) {
  unsetenv("CORVREEL_COM3");
  setenv("CORVREEL_COM1", "/dev/ttyUSB0", 1);
  // The environment overrides a port. COM3 without an override maps to /dev/ttyS2. COM5 has no
  // device at all.
  EXPECT_EQ(PortDevice("COM1:"), "/dev/ttyUSB0");
  EXPECT_EQ(PortDevice("COM3:"), "/dev/ttyS2");
  EXPECT_EQ(PortDevice("COM5:"), "");
  unsetenv("CORVREEL_COM1");

  fake::FakeClock clock;
  LinuxWaiter waiter{clock, -1};
  LinuxKeyboard keyboard{-1};
  LinuxConsole console{-1, false};
  LinuxLinkOpener opener(clock, waiter, keyboard, console);
  LinkRequest request;
  request.port = "COM5:";
  std::vector<std::string> notes;
  // A port with no device fails to open with kBadFileNameOnly.
  EXPECT_EQ(FailureCodeOf([&] { opener.Open(request, notes); }), code::kBadFileNameOnly);
}

// A serial line made of a socat pseudo-terminal pair, as a sysop tries the door without a modem.
class SocatPair {
 public:
  SocatPair() {
    int err[2];
    // If the pipe cannot be made, no child starts and `ends` stays empty, which the test's assert
    // reports.
    if (pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // socat's diagnostics go to its error output, which is redirected into the pipe.
      dup2(err[1], STDERR_FILENO);
      close(err[0]);
      execlp("socat", "socat", "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0", nullptr);
      // Reached only if exec fails, for example when socat is not installed. The pipe then closes
      // and no ends are found.
      _exit(127);
    }
    // The parent closes its write end so that fgets sees end-of-file when the child exits.
    close(err[1]);
    // socat names each end on its error output once the pair is up.
    FILE* out = fdopen(err[0], "r");
    char text[512];
    while (ends.size() < 2 && std::fgets(text, sizeof text, out) != nullptr) {
      // The digits after "/dev/pts/" are the first hole of the shape, and they rebuild the device
      // path.
      const auto found = testing::FindShapes(text, "PTY is /dev/pts/" + testing::kDigits);
      if (!found.empty()) ends.push_back("/dev/pts/" + found[0].holes[0]);
    }
    std::fclose(out);
  }
  ~SocatPair() { Stop(); }
  // Safe to call twice, since pid_ becomes -1 after the child is killed and reaped.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::vector<std::string> ends;

 private:
  pid_t pid_ = -1;
};

TEST_F(SerialTest, ASocatPairCarriesTheVisitAndItsEndIsAHangUp) {
  SocatPair socat;
  ASSERT_EQ(socat.ends.size(), 2u) << "socat is needed (scripts/deps installs it)";
  setenv("CORVREEL_COM1", socat.ends[0].c_str(), 1);
  LinuxWaiter waiter{clock, -1};
  LinuxKeyboard keyboard{-1};
  LinuxConsole console{-1, false};
  LinuxLinkOpener opener(clock, waiter, keyboard, console);
  LinkRequest request;
  request.port = "COM1:";
  request.speed = 14400;
  Link& line = opener.Open(request, notes);
  unsetenv("CORVREEL_COM1");

  // O_NOCTTY keeps the test from taking this end as its controlling terminal. cfmakeraw then lets
  // bytes pass unchanged.
  const int modem = open(socat.ends[1].c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(modem, 0);
  termios raw{};
  tcgetattr(modem, &raw);
  cfmakeraw(&raw);
  tcsetattr(modem, TCSANOW, &raw);

  line.Write("\x1b[2JWELCOME\n");
  EXPECT_EQ(ReadAvailable(modem, 12), "\x1b[2JWELCOME\n");
  ASSERT_EQ(write(modem, "Q", 1), 1);
  // COM1 opened on a device path is a SerialLink, so its descriptor can be polled until the byte
  // arrives.
  pollfd ready{dynamic_cast<SerialLink&>(line).fd(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1);
  EXPECT_EQ(line.Read(line.Waiting()), "Q");

  close(modem);
  // Stopping socat closes the pair behind the link, so the next write must be a hang-up.
  socat.Stop();
  bool gone = false;
  EXPECT_EQ(FailureCodeOf([&] { line.Write("X"); }, &gone), code::kCallerGone);
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace corvreel::linux_platform
