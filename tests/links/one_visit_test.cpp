// The built program on several nodes of one game directory: one visit per player at a time, a
// mark the kernel drops with a node that dies, and a full month said before the bank.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

constexpr std::string_view kAlreadyPlaying = "You are already at the tables";
constexpr std::string_view kCasinoFull = "The casino is full this month:";

// A caller on a node of its own: a TCP connection handed to a door started with its own drop
// file, for `name`.
struct Node {
  Loopback line;
  DoorProcess door;
  Terminal client{line.client};

  // `node`: the folder of the node's DOOR32.SYS, as a BBS keeps one a node.
  Node(const fs::path& dir, const std::string& name, const std::string& node)
      : door(dir, {"CORVREEL_CONSOLE=" + (dir / (node + ".console")).string()},
             {"--dropfile", node + "/door32.sys"}) {
    fs::create_directories(dir / node);
    WriteFile(dir / node / "door32.sys", "2\n" + std::to_string(kHandle) +
                                             "\n38400\nCorvanta BBS 1.0\n17\n" + name +
                                             "\nJohnny\n100\n60\n1\n3\n");
    StartOnSocket(door, line, node + ".stdout");
    EXPECT_TRUE(client.Await("\xff\xfb\x01\xff\xfb\x03"));
    client.Send("\xff\xfd\x01\xff\xfd\x03");
  }

  // The opening screens passed; true once the bank asks for the withdrawal.
  ::testing::AssertionResult ToTheBank() { return client.Play(kUpToTheBank); }

  // The opening screens passed, then turned away with `why`: never at the bank.
  void ExpectTurnedAway(std::string_view why) {
    ASSERT_TRUE(client.Play({{prompt::kSound, "\r"}, {prompt::kNews, "\r"}}));
    EXPECT_TRUE(client.Await(std::string(why))) << client.Tail();
    EXPECT_TRUE(client.Await("-Returning you to the BBS-"));
    EXPECT_EQ(door.WaitForExit(kStepBound), 0);
    EXPECT_EQ(client.received.find(prompt::kBank), std::string::npos);
  }
};

TEST(OneVisit, TheSamePlayerOnASecondNodeIsTurnedAwayAndGetsInOnceTheFirstNodeDies) {
  const fs::path dir = GameDir("one-visit", "COM1");
  WriteFile(dir / "Player.$$$",
            PlayersFile() + "MARY JONES,MARY, 500, 3, 0," + DateText(-1) + ",N\r\n");
  const std::string before = ReadFile(dir / "Player.$$$");
  auto first = std::make_unique<Node>(dir, "John Smith", "first");
  ASSERT_TRUE(first->ToTheBank());

  Node second(dir, "John Smith", "second");
  second.ExpectTurnedAway(kAlreadyPlaying);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), before) << "nothing saved for the attempt";

  // Another player plays on meanwhile, held up by nothing.
  Node other(dir, "Mary Jones", "other");
  EXPECT_TRUE(other.ToTheBank());

  // The first node dies without a word: the kernel drops its mark, and John gets in at once.
  ASSERT_EQ(kill(first->door.pid(), SIGKILL), 0);
  EXPECT_EQ(first->door.WaitForExit(kStepBound), -1);
  first.reset();
  Node again(dir, "John Smith", "again");
  EXPECT_TRUE(again.ToTheBank());
}

TEST(OneVisit, TheHundredAndFirstNewPlayerIsToldBeforeTheBank) {
  const fs::path dir = GameDir("full", "COM1");
  std::string full = DateText(0) + "\r\n";
  for (int i = 1; i <= 100; ++i) {
    full += "PLAYER " + std::to_string(i) + ",P" + std::to_string(i) + ", 1000, 1, 1," +
            DateText(0) + ",N\r\n";
  }
  WriteFile(dir / "Player.$$$", full);
  Node late(dir, "Late Comer", "late");
  late.ExpectTurnedAway(kCasinoFull);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), full);
}

}  // namespace
}  // namespace corvreel::testing::links
