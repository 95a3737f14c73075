// Amounts of money as the machine screen shows them (the bet and the cash on row 12).
#pragma once

#include <cstdint>
#include <string>

namespace corvreel {

// An amount as signed decimal text with a comma before every group of three digits counted from
// the right, led by a blank for zero and above or a minus sign otherwise: 950 gives " 950",
// 1234567 gives " 1,234,567", -1000 gives "-1,000". The bet and the cash are both shown so.
std::string MoneyText(std::int32_t amount);

}  // namespace corvreel
