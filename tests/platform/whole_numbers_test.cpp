// The whole-number roundings worked without the maths library, held against the C library's
// floor, ceil and nearbyint: every quarter and the doubles either side of it over the range the
// game's clocks, pauses, columns and amounts use, the edges where doubles stop having fractions,
// and a million doubles drawn from every exponent. Equal means the same bits, so a zero's sign
// counts too.
#include "platform/whole_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace corvreel {
namespace {

// Checks the three roundings of `x` against the C library's; false (with a note) on the first
// difference.
::testing::AssertionResult SameAsLibrary(double x) {
  struct {
    const char* name;
    double ours;
    double library;
  } roundings[] = {{"WholeBelow", WholeBelow(x), std::floor(x)},
                   {"WholeAbove", WholeAbove(x), std::ceil(x)},
                   {"NearestWhole", NearestWhole(x), std::nearbyint(x)}};
  for (const auto& r : roundings) {
    const bool same = std::isnan(r.library) ? std::isnan(r.ours)
                                            : std::bit_cast<std::uint64_t>(r.ours) ==
                                                  std::bit_cast<std::uint64_t>(r.library);
    if (!same) {
      return ::testing::AssertionFailure() << r.name << "(" << std::hexfloat << x
                                           << ") = " << r.ours << ", the library's " << r.library;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(WholeNumbers, EveryQuarterAndItsNeighboursUpToSixtyFiveThousand) {
  // The clock in ticks is the largest the game rounds (days of uptime × 18.2 ticks); amounts,
  // columns, minutes and pauses sit far inside. Quarters hold every half and whole number.
  constexpr int kQuarters = 4 * 65536;
  for (int q = -kQuarters; q <= kQuarters; ++q) {
    const double x = q / 4.0;
    ASSERT_TRUE(SameAsLibrary(x));
    ASSERT_TRUE(SameAsLibrary(std::nextafter(x, -INFINITY)));
    ASSERT_TRUE(SameAsLibrary(std::nextafter(x, INFINITY)));
  }
}

TEST(WholeNumbers, LargeClocksAndTheEdgeOfFractions) {
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52
  std::vector<double> edges = {
      0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
      std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      // a year of uptime in clock ticks, and just after a tick
      365.0 * 86400 * 18.2065, 365.0 * 86400 * 18.2065 + 1e-9};
  for (double edge : {kAllWhole, kAllWhole / 2, kAllWhole * 2, 9.2e18, 1e15}) {
    for (double sign : {1.0, -1.0}) {
      double x = sign * edge;
      for (int step = 0; step < 8; ++step) x = std::nextafter(x, 0.0);
      for (int step = 0; step < 16; ++step, x = std::nextafter(x, sign * INFINITY)) {
        edges.push_back(x);
      }
    }
  }
  for (const double x : edges) EXPECT_TRUE(SameAsLibrary(x));
}

TEST(WholeNumbers, AMillionDoublesFromEveryExponent) {
  std::mt19937_64 bits(20261213);
  for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(SameAsLibrary(std::bit_cast<double>(bits())));
}

TEST(WholeNumbers, WorkedAsTheProgramIsBuilt) {
  static_assert(WholeBelow(-2.5) == -3 && WholeAbove(-2.5) == -2 && NearestWhole(-2.5) == -2);
  static_assert(NearestWhole(3.5) == 4 && NearestWhole(0.49999999999999994) == 0);
  SUCCEED();
}

}  // namespace
}  // namespace corvreel
