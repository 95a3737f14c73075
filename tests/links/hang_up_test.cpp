// The built program when the caller's line ends in the middle of play, on a TCP connection as
// today's BBS packages hand it over: what was played is kept, whatever ended the line, and a
// failure that may mean the record is wrong keeps nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "links/real_line_fixture.h"

namespace corvreel::testing::links {
namespace {

// John Smith's record as the file holds it: money, spins in all and today, the last date.
struct Record {
  long money = -1;
  long spins_total = -1;
  long spins_today = -1;
  std::string date;
};

Record JohnSmith(const fs::path& dir) {
  std::istringstream file(ReadFile(dir / "Player.$$$"));
  std::string line;
  while (std::getline(file, line)) {
    if (!line.starts_with("JOHN SMITH,")) continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    if (fields.size() < 6) break;
    return {std::stol(fields[2]), std::stol(fields[3]), std::stol(fields[4]), fields[5]};
  }
  return {};
}

// What one spin of $100 can do to $1,000: the stake lost, or any win of the pay table.
std::set<long> MoneyAfterOneSpin() {
  std::set<long> possible = {900};
  for (const long factor : {1, 3, 5, 8}) possible.insert(1000 + 100 * factor);
  for (long n = 1; n <= 10; ++n) {
    possible.insert(1000 + 100 * 7 * n);
    possible.insert(1000 + 100 * 10 * n);
  }
  return possible;
}

struct HangUpTest : ::testing::Test {
  fs::path dir = GameDir("hang-up", "COM1");
  Loopback line;
  DoorProcess door{
      dir, {"CORVREEL_CONSOLE=" + (dir / "console.txt").string()}, {"--dropfile", "door32.sys"}};
  Terminal client{line.client};
  std::size_t spun_at = 0;  // what the caller had received when the handle was pulled

  void SetUp() override {
    WriteFile(dir / "door32.sys", Door32Sys());
    StartOnSocket(door, line);
    ASSERT_TRUE(client.Await("\xff\xfb\x01\xff\xfb\x03"));
    client.Send("\xff\xfd\x01\xff\xfd\x03");
  }

  // John takes $100 of his $1,000 to the machines, bets it all and pulls the handle.
  void Spin() {
    ASSERT_TRUE(client.Play({{prompt::kSound, "\r"},
                             {prompt::kNews, "\r"},
                             {prompt::kBank, "100\r"},
                             {prompt::kMenu, "M"},
                             {prompt::kMenu, "\r"}}));
    spun_at = client.received.size();
  }

  // Past whatever event followed the spin, back at the machine's menu.
  void BackToMenu() {
    AwaitQuiet();
    for (int key = 0; key < 3 && client.received.find(prompt::kMenu, spun_at) == std::string::npos;
         ++key) {
      client.Press('\r');
      AwaitQuiet();
    }
    ASSERT_NE(client.received.find(prompt::kMenu, spun_at), std::string::npos);
  }

  // Reads until the door has sent nothing for a while: the spin, and any event after it, shown
  // and waiting for a key.
  void AwaitQuiet() {
    for (;;) {
      pollfd ready{line.client, POLLIN, 0};
      if (poll(&ready, 1, 1500) != 1) return;
      char block[4096];
      const ssize_t got = read(line.client, block, sizeof block);
      if (got <= 0) return;
      client.received.append(block, static_cast<std::size_t>(got));
    }
  }

  // The money the caller saw: $1,000 and the spin's win or loss, and the sweepstakes' prize if
  // it came.
  long MoneyShown() const {
    const std::string& seen = client.received;
    long money = 900;
    if (const auto won = seen.find("YOU JUST WON $"); won != std::string::npos) {
      std::string digits;
      for (std::size_t at = won + 14; at < seen.size() && seen[at] != '!'; ++at) {
        if (seen[at] != ',') digits += seen[at];
      }
      money = 1000 + std::stol(digits);
    }
    if (seen.find("ACCEPTING THE $1000 PRIZE") != std::string::npos) money += 1000;
    return money;
  }

  // What the visit may keep of it: a mugger still waiting for an answer when the line ended was
  // fought back (a hang-up is no N), with any of the fight's four ends for the cash on hand; the
  // $900 left in the bank is out of his reach.
  std::set<long> MoneyKept() const {
    const long shown = MoneyShown();
    if (client.received.find("GRABS YOUR BUCKET", spun_at) == std::string::npos) return {shown};
    const long cash = shown - 900;
    const double most = static_cast<double>(cash) / static_cast<double>(4.6f);
    return {shown, 900, shown + 500, 900 + static_cast<long>(most)};
  }

  void HangUp() {
    close(line.client);
    line.client = -1;
  }

  void ExpectTheSpinKept(const std::set<long>& money) {
    const Record after = JohnSmith(dir);
    EXPECT_TRUE(money.contains(after.money)) << after.money;
    EXPECT_EQ(after.spins_total, 36);
    EXPECT_EQ(after.spins_today, 1);
    EXPECT_EQ(after.date, DateText(0));
  }
};

TEST_F(HangUpTest, AHangUpAfterASpinKeepsTheSpin) {
  Spin();
  AwaitQuiet();
  HangUp();
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);
  ExpectTheSpinKept(MoneyKept());
  const std::string log = ReadFile(dir / "Dorerror.dat");
  EXPECT_NE(log.find("DEV: SOCKET closed by the caller"), std::string::npos) << log;
  EXPECT_EQ(log.find("hang-up save dropped"), std::string::npos) << log;
}

TEST_F(HangUpTest, SigtermFromTheBbsAfterASpinKeepsTheSpin) {
  Spin();
  AwaitQuiet();
  ASSERT_EQ(kill(door.pid(), SIGTERM), 0);
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);
  ExpectTheSpinKept(MoneyKept());
}

// The reels fall one by one; a caller who drops the line to cancel a spin still has it, played
// to its end unseen. The line ends as the handle is seen going down, before any reel has
// fallen: the caller has seen no result.
TEST_F(HangUpTest, AHangUpInTheSpinsAnimationKeepsTheSpinFinishedUnseen) {
  Spin();
  ASSERT_TRUE(client.Await("\x1b[30;45m"));  // the handle's colour
  const std::string seen = client.received.substr(spun_at);
  HangUp();
  ASSERT_EQ(seen.find("YOU JUST WON"), std::string::npos);
  ASSERT_EQ(seen.find("\x1b[0;1;30;40m  "), std::string::npos);  // a loss blanks the coin tray
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);
  ExpectTheSpinKept(MoneyAfterOneSpin());
}

// The player file read wrong in the middle of the visit (the scoreboard reads it again): the
// visit's record may be wrong too, so nothing is saved, as with every failure but a hang-up.
TEST_F(HangUpTest, AFailedReadOfThePlayerFileSavesNothing) {
  Spin();
  BackToMenu();
  const std::string cut_short = DateText(0) + "\r\nJOHN SMITH,SMITTY, 400";
  WriteFile(dir / "Player.$$$", cut_short);
  client.Press('V');
  EXPECT_EQ(door.WaitForExit(kStepBound), 2);
  EXPECT_EQ(ReadFile(dir / "Player.$$$"), cut_short);
  EXPECT_NE(ReadFile(dir / "Dorerror.dat").find("ERROR: 62"), std::string::npos);
}

}  // namespace
}  // namespace corvreel::testing::links
