// A visit cut short by a hang-up keeps the same record whatever kind of line carried it: the
// same draws and the same cut give the same player file whether the line tells of the hang-up
// at once (a socket, a terminal, the BBS's signal) or as a modem does, each write timing out or
// failing with the carrier down.
#include <gtest/gtest.h>

#include <string>

#include "visit_fixture.h"

namespace corvreel {
namespace {

using testing::VisitRig;
namespace prompt = testing::prompt;
using HangUp = fake::FakeLink::HangUp;

// John Smith has $4,000 this month.
const std::string kPlayers = "12-01-1994\r\nJOHN SMITH,SMITTY, 4000, 35, 12,12-09-1994,N\r\n";

struct CutVisit {
  std::string players;  // the player file after it
  int writes = 0;       // writes to the caller's line that went through
  int status = 0;
};

// John's visit: $1,000 to the machines, two spins of $100, Q. The line ends after
// `cut` writes (never for -1), as `how` tells of it. Every visit runs from the same clock, so
// every one draws the same reels.
CutVisit Visit(int cut, HangUp how) {
  VisitRig rig("cut");
  rig.Write("CORVREEL.CFG", testing::Config().Text());
  rig.Write("DOOR.SYS", testing::DoorSys("COM2:", "19200", "John Smith", "45", "GR"));
  rig.Write("Player.$$$", kPlayers);
  rig.machine.link.hang_up_after = cut;
  rig.machine.link.hangs_up_as = how;
  rig.person.Answers({{prompt::kSound, "\r"},
                      {prompt::kNews, "\r"},
                      {prompt::kBank, "1000\r"},
                      {prompt::kMenu, "B"},
                      {"", "100\r"},
                      {prompt::kMenu, "\r"},
                      {prompt::kMenu, "\r"},
                      {prompt::kMenu, "Q"},
                      {prompt::kLastMonth, "N"}});
  CommandLine command;
  const int status = RunDoor(rig.door, rig.links, command);
  return {rig.Read("Player.$$$"), rig.machine.link.writes, status};
}

TEST(LineEnds, TheSameCutKeepsTheSameRecordOnEveryKindOfLine) {
  const CutVisit whole = Visit(-1, HangUp::kGone);
  ASSERT_EQ(whole.status, 0);
  ASSERT_NE(whole.players, kPlayers);
  int cuts = 0, kept = 0;
  // Cuts all through the visit: its opening, the bank, both spins' animations (a write a frame)
  // and what follows them, the closing board.
  for (int cut = 1; cut < whole.writes; cut += whole.writes / 37 + 1) {
    ++cuts;
    SCOPED_TRACE("cut after " + std::to_string(cut) + " of " + std::to_string(whole.writes));
    const CutVisit gone = Visit(cut, HangUp::kGone);
    EXPECT_EQ(gone.status, 2);
    kept += gone.players != kPlayers;
    for (const HangUp modem : {HangUp::kModemTimeOut, HangUp::kModemDeviceError}) {
      const CutVisit cut_modem = Visit(cut, modem);
      EXPECT_EQ(cut_modem.players, gone.players);
      EXPECT_EQ(cut_modem.status, 2);
    }
  }
  EXPECT_GT(kept, cuts * 3 / 4) << "most cuts come after the first spin began";
}

// A modem's carrier that drops wherever the caller is, found at the door's next wait or write
// (the serial line looks at it each second: tests/platform/serial_judge_test.cpp), is a hang-up
// told as every line's is, error 99 "carrier lost", never a modem fault; the record is kept as
// for any hang-up, a spin begun finished and paid.
TEST(LineEnds, ACarrierLostAnywhereIsAHangUpThatKeepsWhatWasPlayed) {
  struct Case {
    const char* name;
    std::string at;  // the carrier drops as this goes out
    int on;          // the how-manieth time
    bool played;
  };
  const Case cases[] = {
      {"at the bank", prompt::kBank, 1, false},
      {"mid-spin", "\x1b[7;27H", 20, true},
      {"at the machine after a spin", prompt::kMenu, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitRig rig("carrier");
    rig.Write("CORVREEL.CFG", testing::Config().Text());
    rig.Write("DOOR.SYS", testing::DoorSys("COM2:", "19200", "John Smith", "45", "GR"));
    rig.Write("Player.$$$", kPlayers);
    rig.machine.link.hang_up_at = c.at;
    rig.machine.link.hang_up_on = c.on;
    rig.machine.link.hangs_up_as = HangUp::kCarrierDrops;
    rig.person.Answers({{prompt::kSound, "\r"},
                        {prompt::kNews, "\r"},
                        {prompt::kBank, "1000\r"},
                        {prompt::kMenu, "B"},
                        {"", "100\r"},
                        {prompt::kMenu, "\r"}});
    EXPECT_EQ(RunDoor(rig.door, rig.links, CommandLine{}), 2);
    const std::string players = rig.Read("Player.$$$");
    if (c.played) {
      EXPECT_NE(players.find("JOHN SMITH,SMITTY, "), std::string::npos) << players;
      EXPECT_NE(players.find(", 36, 1,"), std::string::npos) << players;  // the spin counted
    } else {
      EXPECT_EQ(players, kPlayers);
    }
    const std::string log = rig.Read("Dorerror.dat");
    EXPECT_EQ(testing::Count(log, "ERROR:"), 1) << log;
    EXPECT_NE(log.find("ERROR: 99 "), std::string::npos) << log;
    EXPECT_NE(log.find("DEV: FAKE carrier lost MSR:"), std::string::npos) << log;
    EXPECT_NE(rig.Console().find("** LOST CARRIER **"), std::string::npos);
    EXPECT_TRUE(rig.machine.link.closed);
  }
}

}  // namespace
}  // namespace corvreel
