// States and times of day of the fake's seeded generator that make the next rolls of 1 to 10
// come out as a test needs, found by trying them in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/random.h"
#include "platform/fake/fake_platform.h"

namespace corvreel::testing {

// Whether the rolls from generator state `state` begin with `wanted` (0 stands for any roll).
inline bool RollsFrom(fake::SeededRandom& random, std::uint32_t state,
                      const std::vector<int>& wanted) {
  random.state = state;
  float value = 0, previous = 0;
  for (const int want : wanted) {
    RollOneToTen(random, value, previous);
    if (want != 0 && value != static_cast<float>(want)) return false;
  }
  return true;
}

// A state of the fake's seeded generator whose next rolls are `wanted`.
inline std::uint32_t StateGiving(const std::vector<int>& wanted) {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  for (std::uint32_t state = 1; state < 50'000'000; ++state) {
    if (RollsFrom(random, state, wanted)) return state;
  }
  ADD_FAILURE() << "no state found";
  return 0;
}

// A time of day (seconds since midnight, in the middle of a clock tick) whose seed gives the
// rolls `wanted` on the fake's seeded generator.
inline double TimeOfDayGiving(const std::vector<int>& wanted) {
  fake::FakeClock clock;
  fake::SeededRandom random(clock);
  for (long tick = 1; tick < 1'573'040; ++tick) {
    const double time = (static_cast<double>(tick) + 0.5) / kTicksPerSecond;
    clock.SetTimeOfDay(time);
    random.NewRound();
    if (RollsFrom(random, random.state, wanted)) return time;
  }
  ADD_FAILURE() << "no time of day found";
  return 0;
}

}  // namespace corvreel::testing
