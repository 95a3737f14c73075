// DOOR32.SYS, the drop file of today's BBS packages, and where a drop file puts the caller
// before start-up reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_fixture.h"
#include "handover/caller.h"
#include "handover/channels.h"
#include "platform/fake/fake_link_opener.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::Lines;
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

// The line a DOOR32.SYS hands over is opened as it is (the readers' table shows the rest).
TEST_F(Door32Test, TheLineHandedOverIsOpenedAsItIsAndNamedByThePlatform) {
  struct Case {
    std::string type, handle;
    int opened_type;
    long opened_handle;
    std::string described;  // what the line is called until the platform has opened it
  };
  const Case cases[] = {
      {"0", "0", 0, 0, "STDIO"},  {"0", "-1", 0, -1, "STDIO"}, {"2", "-1", 2, -1, "SOCKET"},
      {"2", "7", 2, 7, "SOCKET"}, {"1", "4", 1, 4, "SERIAL"},  {"9", "4", 0, 4, "STDIO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + "/" + c.handle);
    opener.requests.clear();
    Drop("DOOR32.SYS", Door32(c.type, c.handle));
    IdentifyCaller(door, "");
    // The platform names the line it found; the status line and the error log use that name.
    machine.link.name = "line " + c.type + "/" + c.handle;
    OpenChannels(door, opener);
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].handed_over_type, c.opened_type);
    EXPECT_EQ(opener.requests[0].handle, c.opened_handle);
    EXPECT_EQ(opener.requests[0].description, c.described);
    EXPECT_EQ(opener.requests[0].speed, 38400);
    EXPECT_EQ(state.CommPort, machine.link.name);
    EXPECT_TRUE(door.Remote());
  }
}

TEST_F(Door32Test, MinutesNeverGoBeyondTheConfigurationAndEmulationZeroIsNoAnsi) {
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

// WWIV writes the seconds left on line 9. A caller it allowed 8 minutes (480 seconds) gets 8, not
// the configuration's 60; 500 seconds are 8 1/3 minutes, a limit of 500 seconds.
TEST_F(Door32Test, WwivWritesSecondsOnLineNine) {
  struct Case {
    const char* bbs_id;
    const char* left;
    float minutes;
  };
  const Case cases[] = {
      {"WWIV 5.9.0", "480", 8}, {"wwiv 5.7", "500", 500.0f / 60}, {"  WWIV", "7200", 60},
      {"WWIVnet BBS", "60", 1}, {"Synchronet 3.22", "480", 60},   {"ENiGMA WWIV door", "45", 45},
  };
  for (const Case& c : cases) {
    state.MinutesAllowed = 60;
    Drop("DOOR32.SYS",
         Lines({"0", "0", "38400", c.bbs_id, "1", "Wu Wei", "wu", "10", c.left, "1", "1"}, "\n"));
    IdentifyCaller(door, "");
    EXPECT_FLOAT_EQ(state.MinutesAllowed, c.minutes) << c.bbs_id;
  }
}

// A socket handle on the command line (-S, as Mystic's %H passes it) stands for lines 1 and 2:
// the caller is on a telnet line on that descriptor, also where the file says standard I/O.
TEST_F(Door32Test, ASocketFromTheCommandLineStandsForLinesOneAndTwo) {
  Drop("door32.sys", Door32("0", "-1"));
  IdentifyCaller(door, "", 12);
  EXPECT_EQ(state.UserName, "JOHN SMITH");
  OpenChannels(door, opener);
  ASSERT_EQ(opener.requests.size(), 1u);
  EXPECT_EQ(opener.requests[0].handed_over_type, 2);
  EXPECT_EQ(opener.requests[0].handle, 12);
  // A DOOR.SYS names the caller; the socket is still the line.
  opener.requests.clear();
  state.DropFile = "DOOR.SYS";
  std::vector<std::string> door_sys(20, "");
  door_sys[0] = "COM1:";
  door_sys[9] = "Ann Lee";
  door_sys[18] = "45";
  door_sys[19] = "GR";
  WriteFile(dir / "DOOR.SYS", Lines(door_sys));
  IdentifyCaller(door, "", 5);
  EXPECT_EQ(state.UserName, "ANN LEE");
  OpenChannels(door, opener);
  ASSERT_EQ(opener.requests.size(), 1u);
  EXPECT_EQ(opener.requests[0].handed_over_type, 2);
  EXPECT_EQ(opener.requests[0].handle, 5);
  // A local visit stays local.
  IdentifyCaller(door, "/L", 5);
  EXPECT_EQ(state.CommPort, "LOCAL");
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

// A DOOR.SYS of 20 lines whose first line is `port`; `count` lines of it.
std::string DoorSysOn(const std::string& port, int count = 20) {
  std::vector<std::string> lines(static_cast<std::size_t>(count), "X");
  lines[0] = port;
  return Lines(lines);
}

TEST(CallerPlace, FromTheDropFileBeforeStartUp) {
  const auto dir = testing::FreshDir("place");
  WriteFile(dir / "CORVREEL.CFG", "DOOR.SYS\r\n60\r\n50\r\n1\r\n\r\n\r\n");
  WriteFile(dir / "NODE2.CFG", "dorinfo2.def\n60\n50\n1\n\n\n");
  WriteFile(dir / "door.sys", DoorSysOn("COM0:"));
  WriteFile(dir / "DORINFO2.DEF",
            Lines({"BBS", "SYS", "OP", "COM2", "38400", "0", "A", "B", "C", "1", "0", "45"}));
  WriteFile(dir / "door32.sys", Door32("2", "9"));
  // Files start-up refuses, or a port the door has not: the caller's place is not known, and
  // nothing of start-up's report may go to standard output, which may be the caller's.
  WriteFile(dir / "SHORT.SYS", DoorSysOn("COM1", 2));
  WriteFile(dir / "SHORTCOM0.SYS", DoorSysOn("COM0:", 2));
  WriteFile(dir / "ZERO.SYS", DoorSysOn("0"));
  WriteFile(dir / "COM9.SYS", DoorSysOn("COM9"));
  WriteFile(dir / "EMPTY.SYS", DoorSysOn(""));
  WriteFile(dir / "SHORT32.SYS", Door32("2", "9", "45", "1", "\r\n", 2));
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
      {"", "SHORT.SYS", Kind::kUnknown, ""},
      {"", "SHORTCOM0.SYS", Kind::kUnknown, ""},
      {"", "ZERO.SYS", Kind::kUnknown, ""},
      {"", "COM9.SYS", Kind::kUnknown, ""},
      {"", "EMPTY.SYS", Kind::kUnknown, ""},
      // A DOOR32.SYS cut short keeps standard I/O quiet all the same.
      {"", "SHORT32.SYS", Kind::kHandedOver, ""},
  };
  for (const Case& c : cases) {
    CommandLine command;
    command.tail = c.tail;
    command.drop_file = c.drop_file;
    const CallerPlace place = PeekCallerPlace(dir, command);
    EXPECT_EQ(place.kind, c.kind) << c.tail << c.drop_file;
    EXPECT_EQ(place.port, c.port) << c.tail << c.drop_file;
  }
  CommandLine short32;
  short32.drop_file = "SHORT32.SYS";
  EXPECT_EQ(PeekCallerPlace(dir, short32).door32_type, 0);
  CommandLine door32;
  door32.drop_file = "DOOR32.SYS";
  EXPECT_EQ(PeekCallerPlace(dir, door32).door32_type, 2);
  EXPECT_EQ(PeekCallerPlace(dir, door32).door32_handle, 9);
  // A socket on the command line is the place, whatever the files say (here COM0, local).
  CommandLine socket;
  socket.socket_handle = 4;
  EXPECT_EQ(PeekCallerPlace(dir, socket).kind, Kind::kHandedOver);
  EXPECT_EQ(PeekCallerPlace(dir, socket).door32_type, 2);
  EXPECT_EQ(PeekCallerPlace(dir, socket).door32_handle, 4);
  socket.tail = "/L";
  EXPECT_EQ(PeekCallerPlace(dir, socket).kind, Kind::kLocal);
}

}  // namespace
}  // namespace corvreel
