/*
 * Formats numbers for the game's texts and reads them back: PlainNumber writes the bare digits,
 * NumberText puts a blank before zero and above, PrintNumber adds a trailing blank, and ReadNumber
 * takes the number at the front of a text.
 */
#include "terminal/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvreel {

std::string PlainNumber(double value) {
  char digits[64];
  // Whole numbers, which are nearly all the game writes, go the quick way: a spin and a save
  // write hundreds of them.
  if (std::fabs(value) < 1e15 && value == WholeBelow(value)) {
    // Values below 1e15 that equal WholeBelow of themselves fit a long long, so to_chars writes
    // their exact digits.
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
    return std::string(digits, end);
  }
  // Other values get seven significant digits of their magnitude, with the minus sign put back in
  // front.
  std::snprintf(digits, sizeof digits, "%.7g", std::fabs(value));
  return (value < 0 ? "-" : "") + std::string(digits);
}

std::string NumberText(double value) {
  if (value < 0) return PlainNumber(value);
  std::string text = " ";
  text += PlainNumber(value);
  return text;
}

std::string PrintNumber(double value) {
  return NumberText(value) + " ";
}

double ReadNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  std::string number;
  auto digits = [&] {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') number += text[at++];
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
  // Digits start after any sign, so a lone "-" or "." counts as no number and gives 0.
  const std::size_t start = number.size();
  digits();
  if (at < text.size() && text[at] == '.') {
    number += text[at++];
    digits();
  }
  const bool has_digits = number.find_first_of("0123456789", start) != std::string::npos;
  if (!has_digits) return 0.0;
  // D is rewritten as "e" for strtod. A letter without digits ("5E") is left out, giving 5.
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    std::size_t mark = at + 1;
    std::string exponent = "e";
    if (mark < text.size() && (text[mark] == '+' || text[mark] == '-')) exponent += text[mark++];
    const std::size_t exponent_digits = mark;
    while (mark < text.size() && text[mark] >= '0' && text[mark] <= '9') exponent += text[mark++];
    if (mark > exponent_digits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace corvreel
