// Whole numbers from doubles, worked with integer arithmetic: rounding down, rounding up and
// rounding to the nearest with halves to even. The results are the C library's floor, ceil and
// nearbyint (in its usual rounding mode) for every double, the sign of a zero included, so the
// program needs no maths library.
#pragma once

#include <cstdint>

namespace corvreel {
namespace whole_numbers {

// From 2^52 on every double is a whole number.
inline constexpr double kAllWhole = 4503599627370496.0;

// Below kAllWhole in size: the whole part, towards zero.
constexpr double TowardsZero(double x) {
  return static_cast<double>(static_cast<std::int64_t>(x));
}

}  // namespace whole_numbers

// The largest whole number not above x (floor).
constexpr double WholeBelow(double x) {
  using namespace whole_numbers;
  if (!(x > -kAllWhole && x < kAllWhole)) return x;  // whole already, infinite or not a number
  const double whole = TowardsZero(x);
  if (whole == x) return x;  // keeps the sign of a zero
  return whole > x ? whole - 1 : whole;
}

// The smallest whole number not below x (ceil); between -1 and 0 that is -0.
constexpr double WholeAbove(double x) {
  using namespace whole_numbers;
  if (!(x > -kAllWhole && x < kAllWhole)) return x;
  const double whole = TowardsZero(x);
  if (whole == x) return x;
  if (whole < x) return whole + 1;
  return whole == 0 ? -0.0 : whole;
}

// The nearest whole number, halves to the even one (2.5 gives 2, 3.5 gives 4, -0.5 gives -0).
constexpr double NearestWhole(double x) {
  using namespace whole_numbers;
  if (!(x > -kAllWhole && x < kAllWhole)) return x;
  const double whole = TowardsZero(x);
  if (whole == x) return x;
  const double rest = x - whole;  // exact: the bits below the point
  const bool odd = static_cast<std::int64_t>(whole) % 2 != 0;
  double nearest = whole;
  if (rest > 0.5 || (rest == 0.5 && odd)) nearest = whole + 1;
  if (rest < -0.5 || (rest == -0.5 && odd)) nearest = whole - 1;
  if (nearest == 0) return x < 0 ? -0.0 : 0.0;
  return nearest;
}

}  // namespace corvreel
