/*
 * Tests the bank's withdrawal two ways: JudgeWithdrawal alone, as a verdict on a typed answer
 * against a balance, and BankWithdrawal run through the door fixture with scripted remote keys.
 * The second way checks the screen bytes sent to the caller and how state.Cash, taken as the whole
 * balance on entry, ends up split between Cash and BankBalance.
 */
#include "game/bank.h"

#include <gtest/gtest.h>

#include <string>

#include "door_fixture.h"

namespace corvreel {
namespace {

using testing::DoorTest;

using testing::Count;

// One typed answer, the balance it is judged against, the verdict expected, and the amount, which
// is checked only when the verdict is kAccepted.
struct AnswerCase {
  const char* answer;
  std::int32_t balance;
  BankAnswer verdict;
  std::int32_t amount;  // for an accepted answer
};

class JudgeWithdrawalTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(JudgeWithdrawalTest, JudgesTheAnswer) {
  const AnswerCase& c = GetParam();
  // Starts at -1 so that an accepted answer which never sets the amount fails the check instead of
  // passing on a default of zero.
  std::int32_t amount = -1;
  EXPECT_EQ(JudgeWithdrawal(c.answer, c.balance, amount), c.verdict);
  if (c.verdict == BankAnswer::kAccepted) {
    EXPECT_EQ(amount, c.amount);
  }
}

// Leading digits are read and trailing letters dropped ("250XY" gives 250), and an exponent counts
// ("1E3" gives 1000). A leading blank asks again. Zero asks again unless the balance is zero,
// where "0" and "00" are accepted and "5" is too much. "9E9" is above even the int32 maximum
// balance.
INSTANTIATE_TEST_SUITE_P(Answers, JudgeWithdrawalTest,
                         ::testing::Values(AnswerCase{"1000", 1000, BankAnswer::kAccepted, 1000},
                                           AnswerCase{"250", 1000, BankAnswer::kAccepted, 250},
                                           AnswerCase{"250XY", 1000, BankAnswer::kAccepted, 250},
                                           AnswerCase{"1E3", 1000, BankAnswer::kAccepted, 1000},
                                           AnswerCase{"0", 1000, BankAnswer::kAskAgain, 0},
                                           AnswerCase{"", 1000, BankAnswer::kAskAgain, 0},
                                           AnswerCase{"ABC", 1000, BankAnswer::kAskAgain, 0},
                                           AnswerCase{" 250", 1000, BankAnswer::kAskAgain, 0},
                                           AnswerCase{"2000", 1000, BankAnswer::kTooMuch, 0},
                                           AnswerCase{"1001", 1000, BankAnswer::kTooMuch, 0},
                                           AnswerCase{"9E9", 2147483647, BankAnswer::kTooMuch, 0},
                                           AnswerCase{"1E999", 1000, BankAnswer::kTooMuch, 0},
                                           AnswerCase{"0", 0, BankAnswer::kAccepted, 0},
                                           AnswerCase{"00", 0, BankAnswer::kAccepted, 0},
                                           AnswerCase{"", 0, BankAnswer::kAskAgain, 0},
                                           AnswerCase{"5", 0, BankAnswer::kTooMuch, 0}));

// With 1000 on entry and 250 typed, 250 becomes cash and the other 750 stays in the bank.
TEST_F(DoorTest, BankSplitsTheBalanceIntoCashAndWhatStays) {
  state.Cash = 1000;
  machine.input.RemoteKeys("250\r");
  BankWithdrawal(door);
  EXPECT_EQ(state.Cash, 250);
  EXPECT_EQ(state.BankBalance, 750);
  const std::string caller = Caller();
  EXPECT_NE(caller.find("\x1b[1;1H\x1b[0;30;47m       Hello and Welcome to the First National "
                        "Bank.. How may I help you?       "),
            std::string::npos);
  EXPECT_NE(caller.find("\x1b[1;37;42m\x1b[10;12HYou currently have $ 1000 in your account.."
                        "\x1b[11;12HHow much do you wish to withdraw? $\x1b[1;32;40m           "),
            std::string::npos);
  EXPECT_NE(caller.find("\x1b[20;26H Thank You! Have a Nice Day.. "), std::string::npos);
  // The last 8 bytes sent reset the attributes and clear the screen.
  EXPECT_EQ(caller.substr(caller.size() - 8), "\x1b[0m\x1b[2J");
  EXPECT_EQ(Count(caller, "$$$"), 2 * 23);
}

TEST_F(DoorTest, BankAsksAgainUntilAnAmountItCanPayOut) {
  state.Cash = 1000;
  // The answers 0, an empty line, ABC and 2000 are each refused before 1000 is taken, so the
  // prompt is drawn five times and the whole balance leaves the bank.
  machine.input.RemoteKeys("0\r\rABC\r2000\r1000\r");
  BankWithdrawal(door);
  EXPECT_EQ(state.Cash, 1000);
  EXPECT_EQ(state.BankBalance, 0);
  const std::string caller = Caller();
  EXPECT_EQ(Count(caller, "How much do you wish to withdraw?"), 5);
  // Only the answer 2000 is told why; it is shown, then blanked.
  EXPECT_EQ(Count(caller, "YOU DON'T HAVE THAT MUCH!"), 1);
  const auto notice = caller.find("\x1b[19;12H\x1b[1;37;42mYOU DON'T HAVE THAT MUCH!");
  ASSERT_NE(notice, std::string::npos);
  // The run of 25 blanks at the same place is searched for only after the notice, so it must come
  // later in the stream.
  EXPECT_NE(caller.find("\x1b[19;12H" + std::string(25, ' '), notice), std::string::npos);
}

TEST_F(DoorTest, EmptyAccountTakesOnlyAZeroAnswer) {
  state.Cash = 0;
  // On an empty account an empty answer still asks again; only the following 0 ends the visit, so
  // the balance line is drawn twice.
  machine.input.RemoteKeys("\r0\r");
  BankWithdrawal(door);
  EXPECT_EQ(state.Cash, 0);
  EXPECT_EQ(state.BankBalance, 0);
  EXPECT_EQ(Count(Caller(), "You currently have $ 0 in your account.."), 2);
}

}  // namespace
}  // namespace corvreel
