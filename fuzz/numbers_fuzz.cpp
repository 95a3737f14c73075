// The number readers: a number typed or read from a file, the money the bank counts out, and the
// number texts the game writes reading back to the same value.
#include <cmath>
#include <cstring>

#include "fuzz_door.h"
#include "game/bank.h"
#include "terminal/text.h"

using namespace corvreel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::Bytes(data, size));
  const double value = ReadNumber(text);
  if (std::isfinite(value)) {
    const double whole = RoundHalfEven(value);
    fuzz::Require(std::fabs(whole - value) <= 0.5);
    if (std::fabs(whole) < 1e15) {
      fuzz::Require(ReadNumber(NumberText(whole)) == whole);
      fuzz::Require(ReadNumber(PrintNumber(whole)) == whole);
    }
  }
  // The bank, with a balance taken from the input's first bytes.
  std::int32_t balance = 0;
  if (size >= sizeof balance) std::memcpy(&balance, data, sizeof balance);
  if (balance < 0) balance = -(balance + 1);
  std::int32_t amount = -1;
  if (JudgeWithdrawal(text, balance, amount) == BankAnswer::kAccepted) {
    fuzz::Require(amount >= 0 && amount <= balance);
  }
  return 0;
}
