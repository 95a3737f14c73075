// Number and letter texts in the game's own forms.
#pragma once

#include <string>
#include <string_view>

#include "platform/ascii_case.h"  // Upper, which the readers of this file use throughout
#include "platform/whole_numbers.h"

namespace corvreel {

// The line end of every text the game writes, to the caller and to its files: CR LF.
inline constexpr std::string_view kLineEnd = "\r\n";

// Nearest whole number, halves to even (2.5 gives 2, 3.5 gives 4).
constexpr double RoundHalfEven(double value) {
  return NearestWhole(value);
}

// A whole number as the game writes it in texts and files: a leading blank for zero and above, a
// minus sign otherwise, then the digits (1000 gives " 1000", -5 gives "-5").
std::string NumberText(double value);

// The print form of a number: NumberText followed by one blank (12 gives " 12 ").
std::string PrintNumber(double value);

// A whole number without any sign blank (12 gives "12").
std::string PlainNumber(double value);

// The value of the number at the start of a text: leading blanks are skipped, then a decimal
// number is read as far as it goes, an exponent brought in by E or D included ("2E3" gives 2000,
// "250XY" gives 250). A text that does not start with a number gives 0. Infinity or not-a-number
// comes back as such, for the caller to refuse.
double ReadNumber(std::string_view text);

}  // namespace corvreel
