/*
 * Tests the text helpers: the three printed forms of a number, reading a number from the start of
 * a text, rounding halves to even, and upper-casing.
 */
#include "terminal/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvreel {
namespace {

// The three forms of -5 are "-5", "-5" and "-5 ", while 12 gives "12", " 12" and " 12 ", so the
// blank appears only where a minus sign is absent.
TEST(NumberTexts, SignBlankDigitsAndTheTrailingBlankOfThePrintForm) {
  struct {
    double value;
    const char* plain;
    const char* number;
    const char* print;
  } cases[] = {
      {0, "0", " 0", " 0 "},
      {12, "12", " 12", " 12 "},
      {-5, "-5", "-5", "-5 "},
      {2147483647, "2147483647", " 2147483647", " 2147483647 "},
      {30.5, "30.5", " 30.5", " 30.5 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlainNumber(c.value), c.plain) << c.value;
    EXPECT_EQ(NumberText(c.value), c.number) << c.value;
    EXPECT_EQ(PrintNumber(c.value), c.print) << c.value;
  }
}

TEST(ReadNumber, ReadsAsFarAsTheNumberGoes) {
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"1000", 1000}, {"  250", 250}, {"250XY", 250}, {"1E3", 1000}, {"2e3", 2000},
      {"1D4", 10000}, {"2.5", 2.5},   {"ABC", 0},     {"", 0},       {"E5", 0},
      {"7E", 7},      {"-3", -3},     {"25 5", 25},   {".5", 0.5},   {"9E9", 9e9},
  };
  // Reading stops at the first byte that cannot continue the number, so "25 5" gives 25 and "7E"
  // gives 7, and a text with no leading number gives 0.
  for (const auto& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << c.text;
  // An exponent too large gives infinity rather than failing.
  EXPECT_TRUE(std::isinf(ReadNumber("1E999")));
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(28.5), 28);
  EXPECT_EQ(RoundHalfEven(29.5), 30);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.51), 3);
}

TEST(Upper, OnlyLettersAToZChange) {
  // Digits, punctuation and a byte above 127 pass through unchanged.
  EXPECT_EQ(Upper("john smith 3|\x82"), "JOHN SMITH 3|\x82");
}

}  // namespace
}  // namespace corvreel
