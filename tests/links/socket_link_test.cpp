// The built program as today's BBS packages run it: on a TCP connection handed over in
// DOOR32.SYS, speaking telnet to a client that sends whole lines; and on standard I/O with a
// drop file that says the caller is local.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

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
    ASSERT_GE(line.door, 0);
    door.Inherit(line.door, kHandle);
    door.StartDetached("stdout.txt");
    close(line.door);  // the BBS's own copy: the door holds the connection now
    line.door = -1;
  }
};

TEST_F(SocketLineTest, AWholeVisitWithWholeLinesFromATelnetClientEndsWithThePlayerSaved) {
  Terminal client(line.client);
  // The door asks a line-mode client to switch to a key at a time; the client agrees.
  ASSERT_TRUE(client.Await("\xff\xfb\x01\xff\xfb\x03"));
  client.Send("\xff\xfd\x01\xff\xfd\x03");
  for (const auto& [prompt, line_typed] : std::vector<std::pair<std::string, std::string>>{
           {prompt::kSound, "\r\n"},
           {prompt::kNews, std::string("\r\0", 2)},
           {prompt::kBank, "100\r\n"},
           {prompt::kMenu, "q"},
           {prompt::kLastMonth, "N"},
       }) {
    ASSERT_TRUE(client.Await(prompt)) << prompt;
    client.Send(line_typed);
  }
  EXPECT_TRUE(client.Await("ng you to the BBS-"));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  EXPECT_NE(client.received.find("\x1b[2;34H\x1b[1;37;41mJOHN SMITH"), std::string::npos);
  // The withdrawal was echoed whole, and the status line is the sysop's alone.
  EXPECT_NE(client.received.find("100\r"), std::string::npos);
  EXPECT_EQ(client.received.find("[F2]END"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "console.txt").find(" SOCKET GR "), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "stdout.txt"), "");
  EXPECT_FALSE(fs::exists(dir / "Dorerror.dat"));
}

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

// The BBS passes the socket on the command line in the door kits' form (Mystic's -SOCKET %H)
// and DOOR32.SYS says 0/-1: the handle takes the place of lines 1 and 2, and the caller plays on
// that socket, telnet and all.
TEST(SocketOption, AHandleOnTheCommandLineStandsForDoor32SysLinesOneAndTwo) {
  const fs::path dir = GameDir("socket-option", "COM1");
  WriteFile(dir / "door32.sys",
            "0\n-1\n38400\nMystic 1.12\n17\nJohn Smith\nJohnny\n100\n60\n1\n3\n");
  Loopback line;
  ASSERT_GE(line.door, 0);
  DoorProcess door{dir,
                   {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()},
                   {"/D", "door32.sys", "-SOCKET", std::to_string(kHandle), "/n3"}};
  door.Inherit(line.door, kHandle);
  door.StartDetached("stdout.txt");
  close(line.door);
  line.door = -1;

  Terminal client(line.client);
  ASSERT_TRUE(client.Await("\xff\xfb\x01\xff\xfb\x03"));
  client.Send("\xff\xfd\x01\xff\xfd\x03");
  for (const auto& [prompt, keys] : std::vector<std::pair<std::string, std::string>>{
           {prompt::kSound, "\r"},
           {prompt::kNews, "\r"},
           {prompt::kBank, "100\r"},
           {prompt::kMenu, "q"},
           {prompt::kLastMonth, "N"},
       }) {
    ASSERT_TRUE(client.Await(prompt)) << prompt;
    client.Send(keys);
  }
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  EXPECT_NE(ReadFile(dir / "console.txt").find(" SOCKET GR "), std::string::npos);
}

// DOOR.SYS says COM0 (a local logon) while a port is set to stdio: the visit is local, on the
// terminal the BBS gave the door.
TEST(LocalOnStandardIo, ADropFileSayingComZeroPlaysTheLocalVisitOnStandardIo) {
  const fs::path dir = GameDir("com0", "COM0");
  DoorProcess door(dir, {"CORVREEL_COM1=stdio", "CORVREEL_CONSOLE=" + (dir / "log.txt").string(),
                         "CORVREEL_CONSOLE_CHARSET=cp437"});
  const int terminal = door.StartOnPseudoTerminal();
  Terminal sysop(terminal);
  EXPECT_TRUE(sysop.Play(kWholeVisit));
  EXPECT_EQ(door.WaitForExit(kStepBound), 0);

  EXPECT_EQ(ReadFile(dir / "Player.$$$"), SavedPlayers());
  EXPECT_NE(sysop.received.find("\x1b[2;34H\x1b[1;37;41mJOHN SMITH"), std::string::npos);
  EXPECT_NE(sysop.received.find(" CONSL LOCAL GR "), std::string::npos);
  close(terminal);
}

}  // namespace
}  // namespace corvreel::testing::links
