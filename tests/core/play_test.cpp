/*
 * Tests the play step: message-row notices, bet entry, the maximum bet, and Play's refusals and
 * counted spins, on a DoorTest machine screen at machine 5 with a marked frame. Row messages are
 * recovered from the caller output by pairing the frame's opening and closing bytes exactly 31
 * characters apart. Bet prompts are counted by their blanked field on row 12. Play returns an
 * AfterPlay naming the menu step that follows, and the tests check that a refused play leaves bet,
 * cash, turns and spin counters untouched.
 */
#include "core/play.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door_fixture.h"
#include "game/screen_texts.h"

namespace corvreel {
namespace {

// Each bet prompt blanks 12 columns at row 12, column 15, so one occurrence means one ask.
const std::string kBetPrompt = "\x1b[12;15H\x1b[1;36;40m" + std::string(12, ' ');

// A machine screen at machine 5 with a marked message-row frame.
struct PlayTest : testing::DoorTest {
  PlayTest() {
    state.MachineNo = 5;
    state.MessageRowFrame = "<frame>";
    state.Cash = 20000;
    state.TurnsLeft = 10;
    state.SoundMode = "N";
  }
  // The texts shown on the message row, in order.
  std::vector<std::string> RowMessages() {
    // A text counts only when the closing bytes sit exactly kWidth characters after the opening
    // ones; any other opening is skipped.
    const std::string opens = "\xba\x1b[1;33m";
    const std::string closes = "\x1b[1;31m\xba";
    constexpr std::size_t kWidth = 31;
    const std::string caller = Caller();
    std::vector<std::string> shown;
    // Searching again from at + 1 also finds starts that overlap the previous match.
    for (auto at = caller.find(opens); at != std::string::npos; at = caller.find(opens, at + 1)) {
      const std::size_t text = at + opens.size();
      if (caller.compare(text + kWidth, closes.size(), closes) == 0) {
        shown.push_back(caller.substr(text, kWidth));
      }
    }
    return shown;
  }
  // Counts every bet prompt sent, overlapping ones included.
  int Prompts() {
    const std::string caller = Caller();
    int found = 0;
    for (auto at = caller.find(kBetPrompt); at != std::string::npos;
         at = caller.find(kBetPrompt, at + 1)) {
      ++found;
    }
    return found;
  }
};

TEST_F(PlayTest, RowMessageFillsTheRowForTwoSecondsThenTheFrameComesBack) {
  ShowRowMessage(door, row_message::kNoBet);
  // The message fills the frame on row 4. After the pause, the frame and the machine number 5 are
  // drawn back.
  EXPECT_EQ(Caller(),
            "\x1b[4;12H\x1b[0;31;40m\xba\x1b[1;33m  SORRY, YOU MUST PLACE A BET! \x1b[1;31m\xba"
            "\x1b[4;12H<frame>\x1b[4;27H\x1b[1;36;40m 5");
  // Two seconds are 36 clock ticks; the first of them may be partial.
  EXPECT_NEAR(machine.clock.Monotonic(), 2.0, 1.0 / 18.2);
}

TEST_F(PlayTest, ASysopKeyTakesTheRowMessageDownSooner) {
  // A sysop key queued during the pause at 0.5 s ends the wait there instead of after two seconds.
  machine.input.Local("x", 0.5, /*during_pause=*/true);
  ShowRowMessage(door, row_message::kNoTurns);
  EXPECT_DOUBLE_EQ(machine.clock.Monotonic(), 0.5);
}

// Keys typed at the prompt, the bet that results, and each row message shown before an entry was
// accepted.
struct BetCase {
  std::int32_t cash;
  const char* keys;
  std::int32_t bet;
  std::vector<std::string> messages;
};

class BetEntryTest : public PlayTest, public ::testing::WithParamInterface<BetCase> {};

const std::string kMax(row_message::kAboveMaximum);
const std::string kShort(row_message::kTooLittleCash);

// Entry never changes the cash. Each refusal shows a message and asks again, so prompts outnumber
// messages by one, and all queued keys must be used.
TEST_P(BetEntryTest, AsksUntilTheHouseAndTheCashAllowTheBet) {
  const BetCase& c = GetParam();
  state.Cash = c.cash;
  state.Bet = 77;
  machine.input.RemoteKeys(c.keys);
  EnterBet(door);
  EXPECT_EQ(state.Bet, c.bet);
  EXPECT_EQ(state.Cash, c.cash);
  EXPECT_EQ(RowMessages(), c.messages);
  EXPECT_EQ(Prompts(), static_cast<int>(c.messages.size()) + 1);
  EXPECT_TRUE(machine.input.Done());
}

// Traced: "10001" is over 10000 and draws the maximum notice, then a blank Enter gives 0. "1E4"
// reads as 10000; "ABC" or a blank gives 0 without a notice, replacing the 77; "25 5" gives 25.
// With 300 cash, 20000 meets the table maximum first, then 250 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Entries, BetEntryTest,
    ::testing::Values(BetCase{20000, "10000\r", 10000, {}}, BetCase{20000, "10001\r\r", 0, {kMax}},
                      BetCase{300, "500\r\r", 0, {kShort}}, BetCase{300, "300\r", 300, {}},
                      BetCase{20000, "1E4\r", 10000, {}}, BetCase{20000, "2E3\r", 2000, {}},
                      BetCase{20000, "ABC\r", 0, {}}, BetCase{20000, "\r", 0, {}},
                      BetCase{20000, "25 5\r", 25, {}},
                      BetCase{20000, "9E9\r1E99\r50\r", 50, {kMax, kMax}},
                      BetCase{20000,
                              "999999"
                              "\r",
                              0,
                              {kMax}},
                      BetCase{300, "20000\r250\r", 250, {kMax}}));

struct MaximumCase {
  std::int32_t cash;
  std::int32_t bet;
};

class MaximumBetTest : public ::testing::TestWithParam<MaximumCase> {};

// The bet becomes the smaller of the cash and 10000, replacing the 5.
TEST_P(MaximumBetTest, BetsWhatTheTableAndTheCashAllow) {
  SessionState s;
  s.Cash = GetParam().cash;
  s.Bet = 5;
  MaximumBet(s);
  EXPECT_EQ(s.Bet, GetParam().bet);
}

INSTANTIATE_TEST_SUITE_P(Cash, MaximumBetTest,
                         ::testing::Values(MaximumCase{7250, 7250}, MaximumCase{0, 0},
                                           MaximumCase{10000, 10000}, MaximumCase{10001, 10000},
                                           MaximumCase{2000000, 10000}));

// With no cash the maximum bet is 0, so Play refuses with the no-bet notice.
TEST_F(PlayTest, MaximumBetWithNoCashLeavesNothingToPlay) {
  state.Cash = 0;
  MaximumBet(state);
  EXPECT_EQ(Play(door), AfterPlay::kMenuTuneStep);
  EXPECT_EQ(RowMessages(), std::vector<std::string>{std::string(row_message::kNoBet)});
}

struct RefusalCase {
  std::int32_t bet;
  std::int32_t cash;
  float turns_left;
  std::string_view message;
  AfterPlay next;
};

class PlayRefusalTest : public PlayTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PlayRefusalTest, RefusesWithoutTouchingMoneyOrCounters) {
  const RefusalCase& c = GetParam();
  state.Bet = c.bet;
  state.Cash = c.cash;
  state.TurnsLeft = c.turns_left;
  state.SpinsToday = 3;
  state.SpinsTotal = 30;
  EXPECT_EQ(Play(door), c.next);
  EXPECT_EQ(RowMessages(), std::vector<std::string>{std::string(c.message)});
  EXPECT_EQ(state.Bet, c.bet);
  EXPECT_EQ(state.Cash, c.cash);
  EXPECT_EQ(state.TurnsLeft, c.turns_left);
  EXPECT_EQ(state.SpinsToday, 3);
  EXPECT_EQ(state.SpinsTotal, 30);
}

// The no-bet check wins over the no-turns check: bet 0 with 0 turns still shows the no-bet notice.
// Negative turns count as none.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PlayRefusalTest,
    ::testing::Values(RefusalCase{0, 1000, 10, row_message::kNoBet, AfterPlay::kMenuTuneStep},
                      RefusalCase{0, 1000, 0, row_message::kNoBet, AfterPlay::kMenuTuneStep},
                      RefusalCase{100, 1000, 0, row_message::kNoTurns, AfterPlay::kMenuWait},
                      RefusalCase{100, 1000, -4, row_message::kNoTurns, AfterPlay::kMenuWait},
                      // Too little cash still goes on to the event test, though no spin was made.
                      RefusalCase{1000, 800, 10, row_message::kTooLittleCash,
                                  AfterPlay::kEventTest}));

// With one turn left the spin is played: turns drop to 0, both spin counts rise by one, and the
// turns field last shows 0. A second Play then refuses for no turns and leaves the cash where the
// spin left it.
TEST_F(PlayTest, TheLastTurnOfTheDayIsPlayedAndCounted) {
  PrepareScreenTexts(state);
  state.Bet = 100;
  state.Cash = 1000;
  state.TurnsLeft = 1;
  state.SpinsToday = 4;
  state.SpinsTotal = 40;
  state.ExitReason = "\r";
  EXPECT_EQ(Play(door), AfterPlay::kEventTest);
  EXPECT_NE(state.Cash, 1000);  // every spin either pays or takes the stake
  EXPECT_EQ(state.TurnsLeft, 0);
  EXPECT_EQ(state.SpinsToday, 5);
  EXPECT_EQ(state.SpinsTotal, 41);
  const std::string caller = Caller();
  const std::string shown = "\x1b[22;73H\x1b[1;37;40m0  ";
  ASSERT_GE(caller.size(), shown.size());
  EXPECT_EQ(caller.substr(caller.size() - shown.size()), shown);

  Forget();
  const std::int32_t cash = state.Cash;
  EXPECT_EQ(Play(door), AfterPlay::kMenuWait);
  EXPECT_EQ(RowMessages(), std::vector<std::string>{std::string(row_message::kNoTurns)});
  EXPECT_EQ(state.Cash, cash);
  EXPECT_EQ(state.TurnsLeft, 0);
}

}  // namespace
}  // namespace corvreel
