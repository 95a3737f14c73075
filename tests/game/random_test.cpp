#include "game/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "game/reels.h"
#include "game/screen_texts.h"
#include "game/spin.h"
#include "platform/fake/fake_platform.h"
#include "platform/linux/linux_platform.h"

namespace corvreel {
namespace {

// The fake's seeded generator is the one the casino began with: the byte-exact screen tests
// replay its draws.
std::vector<int> TwelveRolls(std::uint32_t state) {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  random.state = state;
  float value = 0, previous = 0;
  std::vector<int> rolls;
  for (int i = 0; i < 12; ++i) {
    RollOneToTen(random, value, previous);
    rolls.push_back(static_cast<int>(value));
  }
  return rolls;
}

TEST(SeededRandomTest, FractionsFromTenOClock) {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  random.state = 1192009728;  // the bits of 36000.0f
  EXPECT_NEAR(NextRandom(random), 0.897448, 1e-6);
  EXPECT_NEAR(NextRandom(random), 0.067446, 1e-6);
  EXPECT_NEAR(NextRandom(random), 0.785519, 1e-6);
  EXPECT_NEAR(NextRandom(random), 0.545639, 1e-6);
}

TEST(SeededRandomTest, TwelveRollsFromKnownStates) {
  EXPECT_EQ(TwelveRolls(1192009728), (std::vector<int>{10, 1, 9, 6, 7, 3, 5, 4, 5, 7, 7, 1}));
  EXPECT_EQ(TwelveRolls(0), (std::vector<int>{9, 2, 3, 7, 4, 2, 4, 5, 1, 5, 1, 9}));
}

TEST(SeededRandomTest, RollKeepsTheOldValueAsPrevious) {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  float value = 0, previous = 5;
  RollOneToTen(random, value, previous);
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(value, 9);
  RollOneToTen(random, value, previous);
  EXPECT_EQ(previous, 9);
  EXPECT_EQ(value, 2);
}

TEST(SeededRandomTest, RollsStayWithinOneToTenAndReachBothEnds) {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  float value = 0, previous = 0;
  int counts[12] = {};
  for (int i = 0; i < 5000; ++i) {
    RollOneToTen(random, value, previous);
    ASSERT_GE(value, 1);
    ASSERT_LE(value, 10);
    ++counts[static_cast<int>(value)];
  }
  for (int v = 1; v <= 10; ++v) EXPECT_GT(counts[v], 350) << v;  // about 500 each
}

TEST(SeededRandomTest, SeedIsTheTimeOfDayInWholeTicksAsASingle) {
  fake::FakeClock midnight(0.0);
  fake::SeededRandom at_midnight(midnight);
  at_midnight.state = 77;
  at_midnight.NewRound();
  EXPECT_EQ(at_midnight.state, 0u);

  // 10:00:00 is 655,433 whole ticks, 35999.98046875 seconds as a single.
  fake::FakeClock ten(36000.0);
  fake::SeededRandom at_ten(ten);
  at_ten.NewRound();
  EXPECT_EQ(at_ten.state, 1192009723u);
}

// The upper 1e-6 point of the chi-square distribution with `df` degrees of freedom, by Wilson
// and Hilferty's approximation (a little above the exact point for these degrees): a sound
// generator fails a test against it once in a million runs.
double ChiSquareBound(int df) {
  constexpr double kZ = 4.753;  // the normal distribution's upper 1e-6 point
  const double k = 2.0 / (9.0 * df);
  return df * std::pow(1 - k + kZ * std::sqrt(k), 3);
}

// Pearson's statistic of counts against the chances they should have.
double ChiSquare(const std::map<long, long>& counts, const std::map<long, double>& chances,
                 long draws) {
  double sum = 0;
  for (const auto& [what, chance] : chances) {
    const double expected = chance * static_cast<double>(draws);
    const auto found = counts.find(what);
    const double seen = found == counts.end() ? 0.0 : static_cast<double>(found->second);
    sum += (seen - expected) * (seen - expected) / expected;
  }
  return sum;
}

// A million rolls from the system's generator: the reel symbols, the events and the pay table's
// outcomes come as often as the game's rules say, within the bound.
TEST(SystemRandomTest, ReelsEventsAndPayoutsComeAsOftenAsTheRulesSay) {
  constexpr long kRolls = 1'000'000;
  linux_platform::SystemRandom random;
  std::vector<int> rolls(kRolls);
  float value = 0, previous = 0;
  for (int& roll : rolls) {
    RollOneToTen(random, value, previous);
    roll = static_cast<int>(value);
  }

  std::map<long, long> symbols;
  std::map<long, double> symbol_chances;
  for (const int roll : rolls) ++symbols[roll];
  for (long n = 1; n <= 10; ++n) symbol_chances[n] = 0.1;
  EXPECT_EQ(symbols.size(), 10u);
  EXPECT_LT(ChiSquare(symbols, symbol_chances, kRolls), ChiSquareBound(9));

  // Each roll with the one before it: 1 after 1 or 2 the tip, 6 after 2 the sweepstakes, 4 after
  // 1 the mugger (0 none).
  std::map<long, long> events;
  for (std::size_t i = 1; i < rolls.size(); ++i) {
    const int now = rolls[i], before = rolls[i - 1];
    ++events[now == 1 && before < 3    ? 1
             : now == 6 && before == 2 ? 2
             : now == 4 && before == 1 ? 3
                                       : 0];
  }
  EXPECT_LT(ChiSquare(events, {{0, 0.96}, {1, 0.02}, {2, 0.01}, {3, 0.01}}, kRolls - 1),
            ChiSquareBound(3));

  // Three rolls a spin: what a bet of 1 brings, against every one of the 1,000 reel triples.
  std::map<long, double> payout_chances;
  for (int a = 1; a <= 10; ++a) {
    for (int b = 1; b <= 10; ++b) {
      for (int c = 1; c <= 10; ++c) payout_chances[PayFor(a, b, c, 1).cash_change] += 0.001;
    }
  }
  std::map<long, long> payouts;
  for (std::size_t i = 0; i + 2 < rolls.size(); i += 3) {
    ++payouts[PayFor(rolls[i], rolls[i + 1], rolls[i + 2], 1).cash_change];
  }
  EXPECT_LT(ChiSquare(payouts, payout_chances, kRolls / 3),
            ChiSquareBound(static_cast<int>(payout_chances.size()) - 1));
}

// Two doors whose wall clocks read the same moment: the clock-seeded generator draws them the
// same reels (what a caller who knows the time could foretell); the system's generator does not.
TEST(SystemRandomTest, TwoDoorsAtTheSameMomentDrawDifferentReels) {
  struct Node {
    fake::FakeMachine machine;
    linux_platform::SystemRandom system;
    SessionState state;
    Door door;
    explicit Node(bool from_system)
        : door(state, Platform{machine.clock,
                               from_system ? static_cast<RandomSource&>(system) : machine.random,
                               machine.input, machine.keyboard, machine.console, machine.speaker,
                               &machine.link}) {
      PrepareScreenTexts(state);
      state.CommPort = "COM2:";
      state.MinutesAllowed = 60;
      state.MachineNo = 5;
      state.SoundMode = "N";
      state.ExitReason = "\r";
    }
    // Five spins, each after the new round a machine shown begins.
    std::string Spins() {
      for (int spin = 0; spin < 5; ++spin) {
        state.Cash = 1000;
        state.Bet = 1;
        door.io.random.NewRound();
        SpinReels(door);
      }
      door.Flush();
      return machine.link.sent;
    }
  };
  Node seeded_a(false), seeded_b(false);
  EXPECT_EQ(seeded_a.Spins(), seeded_b.Spins());
  Node system_a(true), system_b(true);
  EXPECT_NE(system_a.Spins(), system_b.Spins());
}

}  // namespace
}  // namespace corvreel
