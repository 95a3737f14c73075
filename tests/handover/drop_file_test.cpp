#include "handover/drop_file.h"

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;
using testing::WriteFile;

// A long DOOR.SYS of 52 lines as today's packages write it, with the lines the game reads set.
std::string DoorSys(const std::string& port, const std::string& end = "\n") {
  std::vector<std::string> lines(52, "X");
  lines[0] = port;
  lines[1] = "19200";
  lines[4] = "38400";
  lines[9] = "John Smith";
  lines[18] = "45";
  lines[19] = "gr";
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A DORINFO1.DEF of 13 lines.
std::string Dorinfo(const std::string& port, const std::string& speed,
                    const std::string& graphics) {
  return "CORVANTA BBS\r\nSYS\r\nOP\r\n" + port + "\r\n" + speed + "\r\n0\r\nJohn\r\nSmith\r\n" +
         "Anytown\r\n" + graphics + "\r\n30\r\n45\r\n-1\r\n";
}

struct DropFileTest : DoorTest {
  DropFileTest() { state.CommPort.clear(); }
  void Drop(const std::string& name, const std::string& text) {
    state.DropFile = name;
    WriteFile(dir / name, text);
  }
  int FailureCode() {
    try {
      IdentifyCaller(door, "");
    } catch (const Failure& failure) {
      return failure.code;
    }
    return 0;
  }
};

TEST_F(DropFileTest, LongDoorSysWithLinuxLineEndsNamesTheCaller) {
  Drop("DOOR.SYS", DoorSys("COM2"));
  IdentifyCaller(door, "");
  EXPECT_EQ(state.CommPort, "COM2:");
  EXPECT_EQ(state.ConnectSpeed, "19200");
  EXPECT_EQ(state.PortSpeed, "38400");
  EXPECT_EQ(state.UserName, "JOHN SMITH");
  EXPECT_EQ(state.Graphics, "GR");
  EXPECT_FLOAT_EQ(state.DropMinutes, 45.0f);
  EXPECT_FLOAT_EQ(state.MinutesAllowed, 45.0f);  // 60 from the configuration, lowered
  EXPECT_EQ(state.CurrentFile, "DOOR.SYS");
}

TEST_F(DropFileTest, DoorSysPortLineGivesThePortName) {
  struct {
    std::string line;
    std::string port;
  } cases[] = {
      {"COM2", "COM2:"},  {"COM2:", "COM2:"},  {"com2", "COM2:"}, {"COM0", "LOCAL"},
      {"COM0:", "LOCAL"}, {"COM10", "COM10:"},  // kept whole, for the channel set-up to refuse
  };
  for (const auto& c : cases) {
    Drop("door.sys", DoorSys(c.line, "\r\n"));
    ReadDoorSys(door);
    EXPECT_EQ(state.CommPort, c.port) << c.line;
  }
}

TEST_F(DropFileTest, TheDropFileOnlyLowersTheConfiguredMinutes) {
  state.MinutesAllowed = 30;
  Drop("DOOR.SYS", DoorSys("COM1"));
  ReadDoorSys(door);
  EXPECT_FLOAT_EQ(state.MinutesAllowed, 30.0f);
}

TEST_F(DropFileTest, DorinfoNamesTheCaller) {
  Drop("DORINFO1.DEF", Dorinfo("COM2", "2400 BAUD,N,8,1", "1"));
  IdentifyCaller(door, "");
  EXPECT_EQ(state.CommPort, "COM2:");
  EXPECT_EQ(state.ConnectSpeed, "2400");
  EXPECT_EQ(state.PortSpeed, "2400");
  EXPECT_EQ(state.UserName, "JOHN SMITH");
  EXPECT_EQ(state.Graphics, "GR");
  EXPECT_FLOAT_EQ(state.MinutesAllowed, 45.0f);
}

TEST_F(DropFileTest, DorinfoPortSpeedAndGraphicsLines) {
  struct {
    std::string port_line, speed_line, graphics_line;
    std::string port, speed, graphics;
  } cases[] = {
      {"COM2:", "57600", "2", "COM2:", "57600", "GR"},  // the speed alone
      {"com1", "19200,N,8,1", "0", "COM1:", "19200", "NG"},
      {"COM0", "0 BAUD,N,8,1", "1", "LOCAL", "0", "GR"},
  };
  for (const auto& c : cases) {
    Drop("dorinfo1.def", Dorinfo(c.port_line, c.speed_line, c.graphics_line));
    ReadDorinfo(door);
    EXPECT_EQ(state.CommPort, c.port) << c.port_line;
    EXPECT_EQ(state.ConnectSpeed, c.speed) << c.speed_line;
    EXPECT_EQ(state.PortSpeed, c.speed) << c.speed_line;
    EXPECT_EQ(state.Graphics, c.graphics) << c.graphics_line;
  }
}

TEST_F(DropFileTest, ShortOrMissingDropFilesAreFailuresForTheErrorTrap) {
  Drop("DOOR.SYS", "COM1\n19200\n");
  EXPECT_EQ(FailureCode(), code::kInputPastEnd);
  Drop("DORINFO1.DEF", "ONE\r\nTWO\r\n");
  EXPECT_EQ(FailureCode(), code::kInputPastEnd);
  state.DropFile = "NODE1.SYS";
  EXPECT_EQ(FailureCode(), code::kFileNotFound);
  state.DropFile = "node9/DOOR.SYS";
  EXPECT_EQ(FailureCode(), code::kPathNotFound);
  EXPECT_EQ(state.CurrentFile, "node9/DOOR.SYS");
}

TEST_F(DropFileTest, AnyOtherEndingRunsNoReader) {
  Drop("DOOR.TXT", DoorSys("COM2"));
  IdentifyCaller(door, "");
  EXPECT_EQ(state.CommPort, "");
  EXPECT_EQ(state.UserName, "");
}

TEST_F(DropFileTest, LocalModeAsksTheSysopForTheName) {
  state.DropFile = "DOOR.SYS";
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
  const std::string ten_megabytes(10 << 20, 'A');
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    int code;  // 0: read, with the caller's name as `name_shown`
    std::string name_shown;
  };
  std::string long_name = DoorSys("COM2");
  long_name.replace(long_name.find("John Smith"), 10, std::string(300, 'j'));
  std::string nul_name = DoorSys("COM2");
  nul_name.replace(nul_name.find("John Smith"), 10, std::string("John\0Smith", 10));
  const Case cases[] = {
      {"a 300-byte name", "DOOR.SYS", long_name, 0, std::string(40, 'J')},
      {"NULs in the name", "DOOR.SYS", nul_name, 0, std::string("JOHN\0SMITH", 10)},
      {"a 10 MB port line", "DOOR.SYS", ten_megabytes + "\n" + DoorSys("COM2"),
       code::kInputPastEnd, ""},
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
    std::filesystem::remove(dir / c.file);
  }
}

}  // namespace
}  // namespace corvreel
