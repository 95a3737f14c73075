/*
 * Tests the sysop's hot keys, installed on the door so that local keyboard bytes are checked while
 * it waits, pauses or flushes. F2 throws ProgramEnd with kAbortedStatus. F3 sets HotSpin and plays
 * a tone on the local speaker only. Bytes from the caller never act as hot keys.
 */
#include "core/sysop_keys.h"

#include <gtest/gtest.h>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;

// Each hot key is two bytes beginning with a zero byte; the length argument keeps the embedded
// zero in the string.
const std::string kF2("\0<", 2);
const std::string kF3("\0=", 2);

struct SysopKeysTest : DoorTest {
  SysopKeysTest() { InstallSysopKeys(door); }
};

TEST_F(SysopKeysTest, F2DuringAPauseEndsTheVisitWithColoursReset) {
  machine.input.Local(kF2, 0.5, /*during_pause=*/true);
  try {
    door.Pause(5.0);
    FAIL() << "the pause ran on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, kAbortedStatus);
    EXPECT_EQ(end.ending, Ending::kAtOnce);  // nothing waited for: the visit lets go at once
  }
  EXPECT_LT(machine.clock.Monotonic(), 1.0);
  door.FlushWithin(kAtOnceSeconds);  // the last words, as the visit lets go of the line
  // Reset colours are the only bytes either side receives.
  EXPECT_EQ(Caller(), "\x1b[0;37;40m");
  EXPECT_EQ(Console(), "\x1b[0;37;40m");
}

TEST_F(SysopKeysTest, F2DuringAKeyWaitEndsTheVisit) {
  machine.input.Local(kF2, 2.0);
  EXPECT_THROW(door.GetKey("N"), ProgramEnd);
}

TEST_F(SysopKeysTest, F3GrantsAHotSpinWithALowToneTheCallerNeverHears) {
  machine.input.Local(kF3, 0.5);
  machine.input.Remote("b", 0.2);  // before the watchdog's first status update
  door.GetKey("N");
  EXPECT_EQ(state.HotSpin, "Y");
  ASSERT_EQ(machine.speaker.played.size(), 1u);
  EXPECT_DOUBLE_EQ(machine.speaker.played[0].hz, 55.0);
  EXPECT_NEAR(machine.speaker.played[0].seconds, 0.1648, 0.0001);  // 3 ticks of 18.2065
  EXPECT_EQ(state.ExitReason, "B");
  // F3 leaves no trace on the caller's side.
  EXPECT_EQ(Caller(), "");
}

// A second F3 only replays the tone, and HotSpin stays "Y".
TEST_F(SysopKeysTest, F3AgainOnlySoundsTheToneAgain) {
  machine.keyboard.waiting = kF3 + kF3;
  door.Flush();
  EXPECT_EQ(machine.speaker.tunes, 2);
  EXPECT_EQ(state.HotSpin, "Y");
}

// In a local visit F3 neither sets HotSpin nor sounds.
TEST_F(SysopKeysTest, F3DoesNothingInALocalVisit) {
  MakeLocal();
  machine.keyboard.waiting = kF3;
  door.Flush();
  EXPECT_EQ(state.HotSpin, "");
  EXPECT_EQ(machine.speaker.tunes, 0);
}

// The same bytes from the caller are read as ordinary input: no hot spin, and the line stays open.
TEST_F(SysopKeysTest, TheCallersBytesAreNeverHotKeys) {
  machine.input.Remote(kF2 + kF3, 1.0);
  door.GetKey("N");
  EXPECT_EQ(state.HotSpin, "");
  EXPECT_FALSE(machine.link.closed);
}

}  // namespace
}  // namespace corvreel
