// DOOR32.SYS, the drop file of today's BBS packages, and where a drop file puts the caller
// before start-up reads it.
#include <gtest/gtest.h>

#include "door_fixture.h"
#include "platform/fake/fake_link_opener.h"
#include "handover/channels.h"
#include "handover/drop_file.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::WriteFile;

// A DOOR32.SYS with the given lines 1, 2, 9 and 10; `count` lines ended by `end`.
std::string Door32(const std::string& type, const std::string& handle,
                   const std::string& minutes = "45", const std::string& emulation = "1",
                   const std::string& end = "\r\n", int count = 11) {
  const std::string lines[] = {type,   handle, "38400", "Corvanta BBS 1.0", "17", "John Smith",
                               "Jack", "100",  minutes, emulation,          "3"};
  std::string text;
  for (int at = 0; at < count; ++at) text += lines[at] + end;
  return text;
}

struct Door32Test : DoorTest {
  fake::FakeLinkOpener opener{machine.link};
  Door32Test() {
    state.CommPort.clear();
    door.AttachLink(nullptr);
    machine.link.name = "SOCKET";
  }
  void Drop(const std::string& file, const std::string& text) {
    state.DropFile = "DOOR32.SYS";
    WriteFile(dir / file, text);
  }
};

TEST_F(Door32Test, TheElevenLinesNameTheCallerAndTheLine) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    int type;
    long handle;
  };
  const Case cases[] = {
      {"a standard-I/O door, 0/0", "DOOR32.SYS", Door32("0", "0"), 0, 0},
      {"a standard-I/O door, 0/-1", "door32.sys", Door32("0", "-1", "45", "1", "\n"), 0, -1},
      {"a socket door without a socket, 2/-1", "Door32.Sys", Door32("2", "-1"), 2, -1},
      {"a socket", "door32.sys", Door32("2", "7", "45", "1", "\n"), 2, 7},
      {"a serial line", "DOOR32.SYS", Door32("1", "4"), 1, 4},
      {"extra lines", "DOOR32.SYS", Door32("2", "7") + "more\r\n", 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    opener.requests.clear();
    Drop(c.file, c.text);
    state.MinutesAllowed = 60;
    IdentifyCaller(door, "");
    EXPECT_EQ(state.UserName, "JOHN SMITH");  // the real name, not the handle
    EXPECT_EQ(state.ConnectSpeed, "38400");
    EXPECT_EQ(state.PortSpeed, "38400");
    EXPECT_EQ(state.Graphics, "GR");
    EXPECT_FLOAT_EQ(state.MinutesAllowed, 45);
    OpenChannels(door, opener);
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].handed_over_type, c.type);
    EXPECT_EQ(opener.requests[0].handle, c.handle);
    EXPECT_EQ(state.CommPort, "SOCKET");  // as the platform found the line
    EXPECT_TRUE(door.Remote());
  }
}

TEST_F(Door32Test, MinutesNeverGoBeyondTheConfigurationAndEmulationZeroIsNoAnsi) {
  // WWIV writes seconds on line 9: the configured limit holds.
  Drop("DOOR32.SYS", Door32("2", "7", "2700", "0"));
  IdentifyCaller(door, "");
  EXPECT_FLOAT_EQ(state.MinutesAllowed, 60);
  EXPECT_EQ(state.Graphics, "NG");
  for (const char* emulation : {"1", "2", "3", "4"}) {
    Drop("DOOR32.SYS", Door32("2", "7", "45", emulation));
    IdentifyCaller(door, "");
    EXPECT_EQ(state.Graphics, "GR") << emulation;
  }
}

TEST_F(Door32Test, TenLinesAreAFileCutShort) {
  Drop("DOOR32.SYS", Door32("2", "7", "45", "1", "\r\n", 10));
  try {
    IdentifyCaller(door, "");
    FAIL() << "read a file cut short";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, code::kInputPastEnd);
  }
}

// ------------------------------------------------------------------- the caller's place

TEST(CallerPlace, FromTheDropFileBeforeStartUp) {
  const auto dir = testing::FreshDir("place");
  WriteFile(dir / "CORVREEL.CFG", "DOOR.SYS\r\n60\r\n50\r\n1\r\n\r\n\r\n");
  WriteFile(dir / "NODE2.CFG", "dorinfo2.def\n60\n50\n1\n\n\n");
  WriteFile(dir / "door.sys", "COM0:\n19200\n");
  WriteFile(dir / "DORINFO2.DEF", "BBS\r\nSYS\r\nOP\r\nCOM2\r\n");
  WriteFile(dir / "door32.sys", "2\r\n9\r\n");
  using Kind = CallerPlace::Kind;
  struct Case {
    std::string tail;
    std::string drop_file;
    Kind kind;
    std::string port;
  };
  const Case cases[] = {
      {"", "", Kind::kLocal, "LOCAL"},  // COM0 in DOOR.SYS
      {"/l", "", Kind::kLocal, ""},
      {"NODE2.CFG", "", Kind::kPort, "COM2:"},
      {"", "DOOR32.SYS", Kind::kHandedOver, ""},
      {"MISSING.CFG", "", Kind::kUnknown, ""},
      {"", "missing.sys", Kind::kUnknown, ""},
  };
  for (const Case& c : cases) {
    CommandLine command;
    command.tail = c.tail;
    command.drop_file = c.drop_file;
    const CallerPlace place = PeekCallerPlace(dir, command);
    EXPECT_EQ(place.kind, c.kind) << c.tail << c.drop_file;
    EXPECT_EQ(place.port, c.port) << c.tail << c.drop_file;
  }
  CommandLine door32;
  door32.drop_file = "DOOR32.SYS";
  EXPECT_EQ(PeekCallerPlace(dir, door32).door32_type, 2);
  EXPECT_EQ(PeekCallerPlace(dir, door32).door32_handle, 9);
}

}  // namespace
}  // namespace corvreel
