#include <gtest/gtest.h>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;

TEST_F(DoorTest, GetKeyTakesACallerKeyUpperCased) {
  machine.input.Remote("q", 2.0);
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "Q");
}

TEST_F(DoorTest, GetKeyEchoesTheUpperCaseForm) {
  machine.input.Remote("b");
  door.GetKey("Y");
  EXPECT_EQ(Caller(), "B");
}

TEST_F(DoorTest, TypeAheadIsDropped) {
  machine.link.waiting = "xyz";
  machine.keyboard.waiting = "abcdef";  // four are dropped, e stays
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "E");
  EXPECT_EQ(machine.link.waiting, "");
}

TEST_F(DoorTest, TheWaitBlocksInsteadOfPolling) {
  machine.input.Remote("x", 30.0);
  door.GetKey("N");
  // One wait per watchdog second, and nothing in between.
  EXPECT_LE(machine.input.waits, 31);
  EXPECT_DOUBLE_EQ(machine.clock.Monotonic(), 30.0);
}

TEST_F(DoorTest, LocalKeyWaitTakesTheSysopsKeys) {
  MakeLocal();
  machine.input.Local("y", 3.0);
  door.GetKey("Y");
  EXPECT_EQ(state.ExitReason, "Y");
  EXPECT_EQ(Console().back(), 'Y');  // echoed after the watchdog's minute display
}

// The sysop's | ends the program at once: its last words, the colours reset, go out only as the
// visit lets go of the line, given no more than a moment.
TEST_F(DoorTest, VerticalBarFromTheSysopEndsTheProgramWithoutSaving) {
  machine.input.Local("|");
  try {
    door.GetKey("N");
    FAIL() << "the key wait went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.ending, Ending::kAtOnce);
  }
  door.FlushWithin(kAtOnceSeconds);
  EXPECT_EQ(Caller(), "\x1b[0m");
}

TEST_F(DoorTest, VerticalBarFromTheCallerIsAnOrdinaryKey) {
  machine.input.Remote("|");
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "|");
}

TEST_F(DoorTest, HotKeysAreTakenFromTheKeyboardAndNeverReachTheGame) {
  int f3 = 0;
  door.keys().on_f3 = [&] { ++f3; };
  machine.input.Local(std::string("\0=", 2));
  machine.input.Local("a");
  door.GetKey("N");
  EXPECT_EQ(f3, 1);
  EXPECT_EQ(state.ExitReason, "A");
}

TEST_F(DoorTest, HotKeyF2RunsDuringAPause) {
  door.keys().on_f2 = [&] { door.EndProgram(); };
  machine.input.Local(std::string("\0<", 2), 0.5, /*during_pause=*/true);
  EXPECT_THROW(door.Pause(2.0), ProgramEnd);
  EXPECT_LT(machine.clock.Monotonic(), 1.0);
}

TEST_F(DoorTest, CallerBytesAreNeverHotKeys) {
  int f2 = 0;
  door.keys().on_f2 = [&] { ++f2; };
  machine.input.Remote(std::string("\0<", 2));
  door.GetKey("N");
  EXPECT_EQ(f2, 0);
}

TEST_F(DoorTest, PauseEndsEarlyOnALocalKeyWhenAllowed) {
  machine.input.Local("x", 0.5, true);
  door.Pause(2.0, /*local_key_ends=*/true);
  EXPECT_NEAR(machine.clock.Monotonic(), 0.5, 1e-9);
}

// --- InputField

TEST_F(DoorTest, InputFieldEndsOnTheLthAcceptedKey) {
  machine.input.RemoteKeys("123456");
  EXPECT_EQ(door.InputField(6, 15, 12), "123456");
  EXPECT_TRUE(machine.input.Done());
}

TEST_F(DoorTest, InputFieldFirstKeyClearsTheFieldAndShowsItself) {
  machine.input.RemoteKeys("7\r");
  EXPECT_EQ(door.InputField(6, 15, 12), "7");
  EXPECT_EQ(Caller(), "\x1b[12;15H7\x1b[12;15H      \x1b[12;15H7\r");
}

TEST_F(DoorTest, InputFieldEnterOnAnEmptyFieldGivesEmptyText) {
  machine.input.Remote("\r");
  EXPECT_EQ(door.InputField(10, 48, 11), "");
}

TEST_F(DoorTest, InputFieldBackspaceErasesTheWholeEntry) {
  machine.input.RemoteKeys("12\b9\r");
  EXPECT_EQ(door.InputField(6, 15, 12), "9");
  const std::string shown = Caller();
  // After the backspace the field is blanked and the cursor stands at its start.
  EXPECT_NE(shown.find("12\b\x1b[12;15H      \x1b[12;15H\b "), std::string::npos) << shown;
}

TEST_F(DoorTest, InputFieldTakesBackARefusedKeyAndLeavesTheCursorWhereItWas) {
  machine.input.RemoteKeys("5!a\r");
  EXPECT_EQ(door.InputField(6, 15, 12), "5A");
  // Backspace, blank, backspace: the A lands right after the 5.
  EXPECT_NE(Caller().find("5!\b \bA"), std::string::npos);
}

TEST_F(DoorTest, RefusedKeysAtAnEmptyFieldCostAFewBytesEachNotAField) {
  machine.input.Remote(std::string(10, '!') + "\r");
  EXPECT_EQ(door.InputField(6, 15, 12), "");
  // The first key clears the field and is taken back; every later one is its echo and its
  // taking back, four bytes.
  std::string expected = "\x1b[12;15H!\x1b[12;15H      \x1b[12;15H!\b \b";
  for (int key = 1; key < 10; ++key) expected += "!\b \b";
  EXPECT_EQ(Caller(), expected + "\r");
}

TEST_F(DoorTest, InputFieldAcceptsBlankDigitsPunctuationAndLetters) {
  machine.input.RemoteKeys(" 0:@Z[\r");
  EXPECT_EQ(door.InputField(20, 47, 12), " 0:@Z");
}

// --- the watchdog

TEST_F(DoorTest, WatchdogRingsOnceFrom240AndTwiceFrom270) {
  struct {
    double idle;
    std::string bells;
  } cases[] = {{239, ""}, {250, "\x07"}, {280, "\x07\x07"}};
  for (const auto& c : cases) {
    Forget();
    state.LastKeyTime = static_cast<float>(door.VisitClock() - c.idle);
    door.CheckTimeouts();
    EXPECT_EQ(Caller().substr(0, c.bells.size() + 1), c.bells + "\x1b") << c.idle;
  }
}

TEST_F(DoorTest, WatchdogEndsAnIdleVisitAt300SecondsWithK) {
  EXPECT_THROW(door.GetKey("N"), VisitTimedOut);
  EXPECT_EQ(state.ExitReason, "K");
  EXPECT_DOUBLE_EQ(machine.clock.Monotonic(), 300.0);
}

TEST_F(DoorTest, WatchdogEndsTheVisitOnlyPastTheTimeLimit) {
  state.MinutesAllowed = 2;
  machine.clock.Advance(120);
  state.LastKeyTime = static_cast<float>(door.VisitClock());
  door.CheckTimeouts();  // exactly the limit: goes on
  EXPECT_EQ(state.ExitReason, "");
  machine.clock.Advance(0.5);
  EXPECT_THROW(door.CheckTimeouts(), VisitTimedOut);
  EXPECT_EQ(state.ExitReason, "Q");
}

TEST_F(DoorTest, WatchdogShowsMinutesLeftRoundedHalfToEven) {
  struct {
    double used;
    const char* shown;
  } cases[] = {{90, "TIME: 28 "}, {30, "TIME: 30 "}, {0, "TIME: 30 "}};
  state.MinutesAllowed = 30;  // 28.5 left shows 28, 29.5 shows 30
  for (const auto& c : cases) {
    Forget();
    door.StartVisitClock();
    machine.clock.Advance(c.used);
    state.LastKeyTime = static_cast<float>(door.VisitClock());
    door.CheckTimeouts();
    EXPECT_NE(Console().find(c.shown), std::string::npos) << c.used;
  }
}

TEST_F(DoorTest, WatchdogLeavesTheCallerOnlyItsControlStrings) {
  door.CheckTimeouts();
  EXPECT_EQ(Caller(), "\x1b[s\x1b[0;31;47m\x1b[25;48H\x1b[u\x1b[1;40m");
  EXPECT_EQ(machine.console.shown, "\x1b[s\x1b[0;31;47m\x1b[25;48HTIME: 60 \x1b[u\x1b[1;40m");
}

TEST_F(DoorTest, AWaitingDoorSleepsUntilTheWatchdogHasSomethingToDo) {
  // 60 minutes allowed: the minutes shown first change just past 30 s (59.5 rounds to 60),
  // then every minute; the idle bells ring each second from 240 s, once and then from 270 s
  // twice, and the visit ends at exactly 300 s.
  EXPECT_THROW(door.GetKey("N"), VisitTimedOut);
  door.Flush();
  const std::string caller = Caller();
  const std::string run = "\x1b[s\x1b[0;31;47m\x1b[25;48H";
  EXPECT_EQ(testing::Count(caller, run), 4 + 60);  // at 30, 90, 150, 210; 240 to 299
  EXPECT_EQ(testing::Count(caller, "\x07"), 30 + 2 * 31);
  EXPECT_LE(machine.input.waits, 4 + 61 + 1);
  EXPECT_NE(Console().find("TIME: 59 "), std::string::npos);
  EXPECT_EQ(Console().find("TIME: 60 "), std::string::npos);
}

TEST_F(DoorTest, APauseStartingOnATickWaitsItsWholeTicks) {
  // Tick 49 begins at 49 / 18.2065 s, a time that multiplied back gives a hair under 49.
  machine.clock.SleepUntil(49 / kTicksPerSecond);
  door.Pause(0.05);  // one tick
  EXPECT_NEAR(machine.clock.Monotonic() * kTicksPerSecond, 50, 1e-9);
}

TEST_F(DoorTest, VisitTimeStaysRightAcrossMidnight) {
  machine.clock.SetTimeOfDay(86390);
  door.StartVisitClock();
  machine.clock.Advance(20);  // ten seconds past midnight
  door.CheckTimeouts();
  EXPECT_FLOAT_EQ(state.SecondsUsed, 20);
}

}  // namespace
}  // namespace corvreel

namespace corvreel {
namespace {

// A sysop's screen at which the sysop types a key the moment the prompt shows.
struct QuickSysopsScreen : Console {
  explicit QuickSysopsScreen(fake::FakeKeyboard& keyboard) : keyboard_(keyboard) {}
  void Write(std::string_view) override { keyboard_.waiting += std::exchange(key, {}); }
  std::string key;

 private:
  fake::FakeKeyboard& keyboard_;
};

TEST(LocalKeyWait, AKeyTypedAsThePromptIsSentIsTakenAtOnce) {
  fake::FakeMachine machine;
  QuickSysopsScreen screen(machine.keyboard);
  SessionState state;
  state.CommPort = "LOCAL";
  state.MinutesAllowed = 60;
  Door door(state, Platform{machine.clock, machine.random, machine.input, machine.keyboard, screen,
                            machine.speaker, nullptr});
  door.SendText("Q to quit");
  screen.key = "q";
  door.GetKey("N");
  EXPECT_EQ(state.ExitReason, "Q");
  // Not at the watchdog's next wake-up, half a minute on.
  EXPECT_DOUBLE_EQ(machine.clock.Monotonic(), 0.0);
}

}  // namespace
}  // namespace corvreel
