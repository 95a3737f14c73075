// The First National Bank, where every visit starts: the player's whole fortune is shown as the
// account balance, and the amount withdrawn becomes the cash for the machines.
#pragma once

#include "terminal/door.h"

namespace corvreel {

// How long the bank's notices stay up, in seconds.
namespace bank_pacing {
inline constexpr double kTooMuchNotice = 1.5;  // "YOU DON'T HAVE THAT MUCH!" before it is erased
inline constexpr double kFarewell = 1.0;       // the thank-you line before the screen clears
}  // namespace bank_pacing

// The withdrawal an answer at the bank asks for, decided before anything is drawn.
enum class BankAnswer {
  kAskAgain,  // empty, not starting with a digit, or 0 while there is money in the account
  kTooMuch,   // more than the balance, or too large to count at all
  kAccepted,
};

// Judges an answer typed at the bank against the balance; `amount` gets the whole dollars of an
// accepted answer.
BankAnswer JudgeWithdrawal(const std::string& answer, std::int32_t balance, std::int32_t& amount);

// Shows the bank, asks until an acceptable amount is typed, and splits the balance held in Cash
// into the withdrawn Cash and the BankBalance left behind.
void BankWithdrawal(Door& door);

}  // namespace corvreel
