/*
 * Shows the bank and turns the caller's whole fortune into cash for the machines. JudgeWithdrawal
 * decides each typed answer without drawing anything, and BankWithdrawal keeps asking until an
 * answer is accepted. On entry Cash holds the whole fortune; on return Cash holds the amount
 * withdrawn and BankBalance holds the rest.
 */
#include "game/bank.h"

#include <cmath>
#include <string>
#include <string_view>

#include "terminal/text.h"

namespace corvreel {
namespace {

constexpr std::string_view kGreenScreen = "\x1b[1;37;42m\x1b[2J\x1b[0;30;42m";
constexpr std::string_view kDollarColumn = "$$$";
constexpr std::string_view kBlackOnWhite = "\x1b[0;30;47m";
constexpr std::string_view kGreeting =
    "\x1b[0;30;47m       Hello and Welcome to the First National Bank.. How may I help you?"
    "       ";
constexpr std::string_view kWhiteOnGreen = "\x1b[1;37;42m";
constexpr std::string_view kBalanceBefore = "You currently have $";
constexpr std::string_view kBalanceAfter = " in your account..";
constexpr std::string_view kQuestion =
    "How much do you wish to withdraw? $\x1b[1;32;40m           ";
constexpr std::string_view kTooMuch = "\x1b[1;37;42mYOU DON'T HAVE THAT MUCH!";
constexpr std::string_view kTooMuchBlank = "                         ";
constexpr std::string_view kThankYou = " Thank You! Have a Nice Day.. ";
constexpr std::string_view kLeaveBank = "\x1b[0m\x1b[2J";

constexpr int kAnswerLength = 10;
constexpr float kAnswerColumn = 48, kAnswerRow = 11;

}  // namespace

BankAnswer JudgeWithdrawal(const std::string& answer, std::int32_t balance, std::int32_t& amount) {
  // Testing the first character before reading the number sends answers like "-5" or " 5" back to
  // the question instead of parsing them.
  if (answer.empty() || answer[0] < '0' || answer[0] > '9') return BankAnswer::kAskAgain;
  const double number = ReadNumber(answer);
  // Zero is refused only while there is money, so a caller with a balance of 0 can answer 0 and
  // leave the loop.
  if (number == 0 && balance > 0) return BankAnswer::kAskAgain;
  // An answer like 9E99 cannot be counted out; it is surely more than anyone has.
  if (!std::isfinite(number) || number > balance) return BankAnswer::kTooMuch;
  // Rounding is half to even, so 12.5 gives 12 and 13.5 gives 14; the number is at most the
  // whole-dollar balance, so the result never exceeds it.
  amount = static_cast<std::int32_t>(RoundHalfEven(number));
  return BankAnswer::kAccepted;
}

void BankWithdrawal(Door& door) {
  SessionState& s = door.s;
  door.SendText(kGreenScreen);
  for (int row = 2; row <= 24; ++row) {
    door.GotoXY(2, static_cast<float>(row));
    door.SendText(kDollarColumn);
    door.GotoXY(77, static_cast<float>(row));
    door.SendText(kDollarColumn);
  }
  door.SendText(kBlackOnWhite);
  door.StatusLine();
  door.GotoXY(1, 1);
  door.SendText(kGreeting);

  std::int32_t amount = 0;
  for (;;) {
    door.SendText(kWhiteOnGreen);
    door.GotoXY(12, 10);
    door.SendText(std::string(kBalanceBefore) + NumberText(s.Cash) + std::string(kBalanceAfter));
    door.GotoXY(12, 11);
    door.SendText(kQuestion);
    const std::string answer = door.InputField(kAnswerLength, kAnswerColumn, kAnswerRow);
    door.SendText(kBlackOnWhite);
    const BankAnswer verdict = JudgeWithdrawal(answer, s.Cash, amount);
    // An answer judged kAskAgain falls through with no notice, and the balance and question are
    // drawn again.
    if (verdict == BankAnswer::kAccepted) break;
    if (verdict == BankAnswer::kTooMuch) {
      door.GotoXY(12, 19);
      door.SendText(kTooMuch);
      door.PauseFor(bank_pacing::kTooMuchNotice);
      door.GotoXY(12, 19);
      door.SendText(kTooMuchBlank);
    }
  }
  // The accepted amount is at most Cash, so what stays in the account is the remainder of the old
  // Cash.
  s.BankBalance = s.Cash - amount;
  s.Cash = amount;

  door.GotoXY(26, 20);
  door.SendText(kThankYou);
  door.PauseFor(bank_pacing::kFarewell);
  door.SendText(kLeaveBank);
}

}  // namespace corvreel
