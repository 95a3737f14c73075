/*
 * Checks the readers of DOOR.SYS, DORINFO1.DEF and DOOR32.SYS. ParseDropFile is tested directly on
 * built texts, and its faults come back in the result. IdentifyCaller is tested through the
 * fixture, which writes a named drop file into the door's directory; there, faults are thrown as
 * Failure with an error code. Further checks cover start-up taking the caller and the minutes,
 * local mode, the speed factor, and files with overlong lines.
 */
#include "handover/drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "door_fixture.h"
#include "handover/caller.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::Lines;
using testing::WriteFile;

// A long DOOR.SYS of 52 lines as today's packages write it, with the lines the game reads set.
std::string DoorSys(const std::string& port, const std::string& end = "\n") {
  // Indexes are zero-based, so lines[9] is the file's tenth line. Every line the readers are not
  // expected to use holds "X".
  std::vector<std::string> lines(52, "X");
  lines[0] = port;
  lines[1] = "19200";
  lines[4] = "38400";
  lines[9] = "John Smith";
  lines[18] = "45";
  lines[19] = "gr";
  std::string text;
  // Each line gets the same ending, so one builder serves both the LF-only and the CRLF cases.
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A DORINFO1.DEF of 13 lines.
std::string Dorinfo(const std::string& port, const std::string& speed,
                    const std::string& graphics) {
  // The port is the fourth line, the speed the fifth, the first and last names the seventh and
  // eighth, the graphics the tenth and the minutes (45) the twelfth.
  return "CORVANTA BBS\r\nSYS\r\nOP\r\n" + port + "\r\n" + speed + "\r\n0\r\nJohn\r\nSmith\r\n" +
         "Anytown\r\n" + graphics + "\r\n30\r\n45\r\n-1\r\n";
}

struct DropFileTest : DoorTest {
  // The port starts empty so a test can tell whether any reader set it; AnyOtherEndingRunsNoReader
  // depends on it staying empty.
  DropFileTest() { state.CommPort.clear(); }
  void Drop(const std::string& name, const std::string& text) {
    state.DropFile = name;
    WriteFile(dir / name, text);
  }
  // Returns the code of the Failure that IdentifyCaller throws, or 0 when it reads the caller
  // without throwing.
  int FailureCode() {
    try {
      IdentifyCaller(door, "");
    } catch (const Failure& failure) {
      return failure.code;
    }
    return 0;
  }
};

// Each reader on the files hosts write: the caller, the line and the minutes it names.
TEST(DropFileReaders, EachFileNamesTheCallerAndTheLine) {
  // door32_type and door32_handle default to -1 and 0, so the DOOR.SYS and DORINFO cases also
  // check that those readers leave both fields at these values.
  struct Case {
    const char* name;
    DropKind kind;
    std::string text;
    std::string port, connect_speed, port_speed, user, graphics;
    float minutes;
    int door32_type = -1;
    long door32_handle = 0;
  };
  const DropKind kDoorSys = DropKind::kDoorSys;
  const DropKind kDorinfo = DropKind::kDorinfo;
  const DropKind kDoor32 = DropKind::kDoor32;
  // The expectations show the rules: a port is uppercased and gets a colon, COM0 becomes LOCAL,
  // the name and graphics are uppercased, DORINFO graphics "0" gives NG, and for DOOR32 the type
  // 0, 1 or 2 names the port STDIO, SERIAL or SOCKET.
  const Case cases[] = {
      {"a long DOOR.SYS, LF", kDoorSys, DoorSys("COM2"), "COM2:", "19200", "38400", "JOHN SMITH",
       "GR", 45},
      {"DOOR.SYS COM2:", kDoorSys, DoorSys("COM2:", "\r\n"), "COM2:", "19200", "38400",
       "JOHN SMITH", "GR", 45},
      {"DOOR.SYS com2", kDoorSys, DoorSys("com2"), "COM2:", "19200", "38400", "JOHN SMITH", "GR",
       45},
      {"DOOR.SYS COM0", kDoorSys, DoorSys("COM0"), "LOCAL", "19200", "38400", "JOHN SMITH", "GR",
       45},
      {"DOOR.SYS COM0:", kDoorSys, DoorSys("COM0:"), "LOCAL", "19200", "38400", "JOHN SMITH", "GR",
       45},
      // Kept whole, for the channels to refuse: cut to four, it would be another node's COM1.
      {"DOOR.SYS COM10", kDoorSys, DoorSys("COM10"), "COM10:", "19200", "38400", "JOHN SMITH", "GR",
       45},
      {"DORINFO speed with BAUD", kDorinfo, Dorinfo("COM2", "2400 BAUD,N,8,1", "1"),
       "COM2:", "2400", "2400", "JOHN SMITH", "GR", 45},
      {"DORINFO speed alone", kDorinfo, Dorinfo("COM2:", "57600", "2"), "COM2:", "57600", "57600",
       "JOHN SMITH", "GR", 45},
      {"DORINFO no graphics", kDorinfo, Dorinfo("com1", "19200,N,8,1", "0"), "COM1:", "19200",
       "19200", "JOHN SMITH", "NG", 45},
      {"DORINFO COM0", kDorinfo, Dorinfo("COM0", "0 BAUD,N,8,1", "1"), "LOCAL", "0", "0",
       "JOHN SMITH", "GR", 45},
      {"DOOR32 standard I/O, 0/0", kDoor32,
       Lines({"0", "0", "38400", "Synchronet 3.22", "17", "John Smith", "Jack", "100", "45", "1",
              "3"}),
       "STDIO", "38400", "38400", "JOHN SMITH", "GR", 45, 0, 0},
      {"DOOR32 standard I/O, 0/-1, LF", kDoor32,
       Lines({"0", "-1", "115200", "ENiGMA 0.0.14", "2", "ann lee", "annie", "20", "30", "0", "1"},
             "\n"),
       "STDIO", "115200", "115200", "ANN LEE", "NG", 30, 0, -1},
      {"DOOR32 socket door without a socket, 2/-1", kDoor32,
       Lines({"2", "-1", "9600", "Mystic 1.12", "5", "Bo", "Bo", "10", "12", "2", "4"}), "SOCKET",
       "9600", "9600", "BO", "GR", 12, 2, -1},
      {"DOOR32 socket", kDoor32,
       Lines({"2", "7", "57600", "Magicka 0.15", "9", "Eve Day", "eve", "10", "20", "4", "2"},
             "\n"),
       "SOCKET", "57600", "57600", "EVE DAY", "GR", 20, 2, 7},
      {"DOOR32 serial line", kDoor32,
       Lines({"1", "4", "2400", "Maximus 3", "1", "Al Bee", "al", "10", "50", "1", "1"}), "SERIAL",
       "2400", "2400", "AL BEE", "GR", 50, 1, 4},
      {"DOOR32 extra lines", kDoor32,
       Lines({"2", "8", "19200", "Talisman", "3", "Cy Dee", "cy", "10", "5", "3", "9", "more"}),
       "SOCKET", "19200", "19200", "CY DEE", "GR", 5, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DropFileRead read = ParseDropFile(c.kind, c.text, "DROP");
    // ASSERT stops at the first faulted case, because the caller fields below would mean nothing;
    // the fault's text is streamed only when the assertion fails.
    ASSERT_FALSE(read.fault) << read.fault->what();
    EXPECT_EQ(read.caller.CommPort, c.port);
    EXPECT_EQ(read.caller.ConnectSpeed, c.connect_speed);
    EXPECT_EQ(read.caller.PortSpeed, c.port_speed);
    EXPECT_EQ(read.caller.UserName, c.user);  // DOOR32.SYS: the real name, not the handle
    EXPECT_EQ(read.caller.Graphics, c.graphics);
    EXPECT_FLOAT_EQ(read.caller.DropMinutes, c.minutes);
    EXPECT_EQ(read.caller.Door32Type, c.door32_type);
    EXPECT_EQ(read.caller.Door32Handle, c.door32_handle);
  }
}

// Start-up puts the caller in the door's fields; the drop file only lowers the minutes.
TEST_F(DropFileTest, StartUpTakesTheCallerAndOnlyLowersTheConfiguredMinutes) {
  struct {
    float configured, after;
  } cases[] = {{60, 45}, {30, 30}};
  for (const auto& c : cases) {
    state.MinutesAllowed = c.configured;
    // The file is written again on each pass, so every case reads the same DOOR.SYS.
    Drop("DOOR.SYS", DoorSys("COM2"));
    IdentifyCaller(door, "");
    EXPECT_EQ(state.CommPort, "COM2:");
    EXPECT_EQ(state.UserName, "JOHN SMITH");
    EXPECT_FLOAT_EQ(state.DropMinutes, 45.0f);
    EXPECT_FLOAT_EQ(state.MinutesAllowed, c.after) << c.configured;
    EXPECT_EQ(state.CurrentFile, "DOOR.SYS");
  }
}

TEST_F(DropFileTest, ShortOrMissingDropFilesAreFailuresForTheErrorTrap) {
  // Two lines stop well before the lines the reader needs, so the read runs past the end.
  Drop("DOOR.SYS", "COM1\n19200\n");
  EXPECT_EQ(FailureCode(), code::kInputPastEnd);
  Drop("DORINFO1.DEF", "ONE\r\nTWO\r\n");
  EXPECT_EQ(FailureCode(), code::kInputPastEnd);
  // No file of this name is dropped into the directory, so the lookup fails on the file itself;
  // the next case names a missing directory and expects a different code.
  state.DropFile = "NODE1.SYS";
  EXPECT_EQ(FailureCode(), code::kFileNotFound);
  state.DropFile = "node9/DOOR.SYS";
  EXPECT_EQ(FailureCode(), code::kPathNotFound);
  // After a failure, CurrentFile still names the file the door tried to open.
  EXPECT_EQ(state.CurrentFile, "node9/DOOR.SYS");
}

// A file cut short is reported where the reader found it, in the program's own source, for the
// report's place (AT:) to name; never a place inside the C++ library.
TEST(DropFileReaders, AFileCutShortIsRaisedInTheReadersOwnSource) {
  for (const DropKind kind : {DropKind::kDoorSys, DropKind::kDorinfo, DropKind::kDoor32}) {
    // These two short lines are cut short for every kind, so each reader has to fail with
    // kInputPastEnd.
    const DropFileRead read = ParseDropFile(kind, "2\r\n5\r\n", "DROP");
    ASSERT_TRUE(read.fault);
    EXPECT_EQ(read.fault->code, code::kInputPastEnd);
    // where.file_name() is the source location recorded for the fault, and it must be the reader's
    // own file.
    EXPECT_TRUE(
        std::string_view(read.fault->where.file_name()).ends_with("src/handover/drop_file.cpp"))
        << ReaderName(kind) << ": " << read.fault->where.file_name();
  }
}

// A drop file that is there but is no ordinary file is named as what it is, never "not found".
TEST_F(DropFileTest, ADropFileThatIsNoOrdinaryFileIsNamedAsSuch) {
  std::filesystem::create_directory(dir / "DOOR.SYS");
  ASSERT_EQ(mkfifo((dir / "door32.sys").c_str(), 0600), 0);
  // Only "door32.sys" exists, yet "Door32.Sys" is expected to reach the same pipe; the message
  // repeats the name as it was given.
  for (const auto& [name, what] : {std::pair{"DOOR.SYS", "a directory"},
                                   {"door32.sys", "a named pipe"},
                                   {"Door32.Sys", "a named pipe"}}) {
    SCOPED_TRACE(name);
    state.DropFile = name;
    try {
      IdentifyCaller(door, "");
      // This line is reached only if IdentifyCaller returned instead of throwing.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, code::kBadFileNameOnly);
      EXPECT_EQ(std::string(failure.what()),
                std::string(name) + ": not an ordinary file but " + what);
    }
  }
}

TEST_F(DropFileTest, AnyOtherEndingRunsNoReader) {
  Drop("DOOR.TXT", DoorSys("COM2"));
  // No failure is expected either; a throw here would fail the test.
  IdentifyCaller(door, "");
  EXPECT_EQ(state.CommPort, "");
  EXPECT_EQ(state.UserName, "");
}

TEST_F(DropFileTest, LocalModeAsksTheSysopForTheName) {
  state.DropFile = "DOOR.SYS";
  // The sysop's answer is queued before the call, so the prompt reads it without waiting.
  machine.keyboard.lines.push_back("jane q. doe");
  IdentifyCaller(door, "/l");
  EXPECT_EQ(Console(),
            "Norvalith Corvanta Reels is running in Local Mode.\r\n\r\n"
            "Your First and Last Name is ");
  EXPECT_EQ(state.UserName, "JANE Q. DOE");
  EXPECT_EQ(state.CommPort, "LOCAL");
  EXPECT_EQ(state.ConnectSpeed, "0");
  EXPECT_EQ(state.PortSpeed, "0");
  EXPECT_EQ(state.Graphics, "GR");
  // In local mode the drop file is dropped from the state, and no reader runs.
  EXPECT_EQ(state.DropFile, "");
}

TEST(SpeedFactor, OneStepPer4800WithSixCountedAsFive) {
  struct {
    std::string speed;
    std::string port;
    float factor;
  } cases[] = {
      {"2400", "COM2:", 0},  {"4800", "COM2:", 1},  {"9600", "COM2:", 2},  {"14400", "COM2:", 3},
      {"19200", "COM2:", 4}, {"28800", "COM2:", 5}, {"31200", "COM2:", 5}, {"33600", "COM2:", 7},
      {"38400", "COM2:", 8}, {"FAST", "COM2:", 0},  {"1E99", "COM2:", 0},  {"0", "LOCAL", 7},
  };
  for (const auto& c : cases) {
    SessionState s;
    s.ConnectSpeed = c.speed;
    s.CommPort = c.port;
    ComputeSpeedFactor(s);
    EXPECT_EQ(s.SpeedFactor, c.factor) << c.speed;
  }
}

}  // namespace
}  // namespace corvreel

namespace corvreel {
namespace {

// Drop files from a careless or hostile host: no line is kept whole past a few hundred bytes,
// and a line that buries the rest of the file is the file cut short.
TEST_F(DropFileTest, OverlongLinesAreCutToTheirFieldsOrAreAFileCutShort) {
  // 10 << 20 is 10,485,760 bytes, far past any field's length.
  const std::string ten_megabytes(10 << 20, 'A');
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    int code;  // 0: read, with the caller's name as `name_shown`
    std::string name_shown;
  };
  std::string long_name = DoorSys("COM2");
  // The ten characters of "John Smith" become 300 'j's; the case below expects them cut to 40 and
  // uppercased.
  long_name.replace(long_name.find("John Smith"), 10, std::string(300, 'j'));
  std::string nul_name = DoorSys("COM2");
  // The length argument keeps the embedded NUL, which a plain C string would end at; the
  // expectation keeps it too, uppercased around it.
  nul_name.replace(nul_name.find("John Smith"), 10, std::string("John\0Smith", 10));
  const Case cases[] = {
      {"a 300-byte name", "DOOR.SYS", long_name, 0, std::string(40, 'J')},
      {"NULs in the name", "DOOR.SYS", nul_name, 0, std::string("JOHN\0SMITH", 10)},
      {"a 10 MB port line", "DOOR.SYS", ten_megabytes + "\n" + DoorSys("COM2"), code::kInputPastEnd,
       ""},
      {"a 10 MB name line", "door32.sys",
       "2\n5\n38400\nBBS\n1\n" + ten_megabytes + "\nJohnny\n100\n60\n1\n3\n", code::kInputPastEnd,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drop(c.file, c.text);
    EXPECT_EQ(FailureCode(), c.code);
    if (c.code == 0) {
      EXPECT_EQ(state.UserName, c.name_shown);
      EXPECT_EQ(state.CommPort, "COM2:");
    }
    // Removing the file leaves the directory empty before the next case drops its own file, which
    // may have a different name.
    std::filesystem::remove(dir / c.file);
  }
}

}  // namespace
}  // namespace corvreel
