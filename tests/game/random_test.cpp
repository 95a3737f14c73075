#include "game/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_platform.h"

namespace corvreel {
namespace {

std::vector<int> TwelveRolls(std::uint32_t state) {
  SessionState s;
  s.RandomState = state;
  float value = 0, previous = 0;
  std::vector<int> rolls;
  for (int i = 0; i < 12; ++i) {
    RollOneToTen(s, value, previous);
    rolls.push_back(static_cast<int>(value));
  }
  return rolls;
}

TEST(RandomTest, FractionsFromTenOClock) {
  SessionState s;
  s.RandomState = 1192009728;  // the bits of 36000.0f
  EXPECT_NEAR(NextRandom(s), 0.897448, 1e-6);
  EXPECT_NEAR(NextRandom(s), 0.067446, 1e-6);
  EXPECT_NEAR(NextRandom(s), 0.785519, 1e-6);
  EXPECT_NEAR(NextRandom(s), 0.545639, 1e-6);
}

TEST(RandomTest, TwelveRollsFromKnownStates) {
  EXPECT_EQ(TwelveRolls(1192009728), (std::vector<int>{10, 1, 9, 6, 7, 3, 5, 4, 5, 7, 7, 1}));
  EXPECT_EQ(TwelveRolls(0), (std::vector<int>{9, 2, 3, 7, 4, 2, 4, 5, 1, 5, 1, 9}));
}

TEST(RandomTest, RollKeepsTheOldValueAsPrevious) {
  SessionState s;
  float value = 0, previous = 5;
  RollOneToTen(s, value, previous);
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(value, 9);
  RollOneToTen(s, value, previous);
  EXPECT_EQ(previous, 9);
  EXPECT_EQ(value, 2);
}

TEST(RandomTest, RollsStayWithinOneToTenAndReachBothEnds) {
  SessionState s;
  float value = 0, previous = 0;
  int counts[12] = {};
  for (int i = 0; i < 5000; ++i) {
    RollOneToTen(s, value, previous);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 10);
    ++counts[static_cast<int>(value)];
  }
  for (int v = 1; v <= 10; ++v) EXPECT_GT(counts[v], 350) << v;  // about 500 each
}

TEST(RandomTest, SeedIsTheTimeOfDayInWholeTicksAsASingle) {
  fake::FakeClock midnight(0.0);
  SessionState s;
  s.RandomState = 77;
  SeedFromClock(s, midnight);
  EXPECT_EQ(s.RandomState, 0u);

  // 10:00:00 is 655,433 whole ticks, 35999.98046875 seconds as a single.
  fake::FakeClock ten(36000.0);
  SeedFromClock(s, ten);
  EXPECT_EQ(s.RandomState, 1192009723u);
}

}  // namespace
}  // namespace corvreel
