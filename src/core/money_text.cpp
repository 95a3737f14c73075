#include "core/money_text.h"

#include "terminal/text.h"

namespace corvreel {

std::string MoneyText(std::int32_t amount) {
  // The sign character counts in the length, so each test is one more than the digits alone;
  // the longest 32-bit amount takes all three commas.
  std::string text = NumberText(amount);
  if (text.size() > 4) text.insert(text.size() - 3, ",");
  if (text.size() > 8) text.insert(text.size() - 7, ",");
  if (text.size() > 12) text.insert(text.size() - 11, ",");
  return text;
}

}  // namespace corvreel
