/*
 * Checks that MinMaxRange turns a random draw into a whole number, first with scripted draws whose
 * floor is known, then with 2000 seeded ones that must stay in bounds and reach each usual value.
 */
#include "match/min_max_range.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/random.h"

namespace {

// The draw is uniform in [min, max + 1]; the pick is its floor.
TEST(MinMaxRangeTest, PickIsTheFloorOfTheDraw) {
  struct Case {
    MinMaxRange range;
    double draw;
    float expected;
  };
  const Case cases[] = {
      {{1, 4}, 1.0, 1},  {{1, 4}, 1.99, 1}, {{1, 4}, 2.0, 2}, {{1, 4}, 4.999, 4},
      {{1, 4}, 5.0, 5},  // the exact upper end, the only way to get max + 1
      {{0, 1}, 0.0, 0},  {{0, 1}, 0.5, 0},  {{0, 1}, 1.0, 1}, {{0, 1}, 1.999, 1},
      {{0, 1}, 2.0, 2},
  };
  engine::RandomStateGuard guard;
  for (const Case& c : cases) {
    engine::Random::Script({c.draw});
    EXPECT_EQ(c.range.GetRandomValue(), c.expected) << "{" << c.range.min << ", " << c.range.max << "} draw " << c.draw;
  }
}

TEST(MinMaxRangeTest, UnscriptedPicksAreWholeNumbersWithinBounds) {
  engine::RandomStateGuard guard;
  engine::Random::InitState(12345);
  std::set<float> seen;
  const MinMaxRange range(1, 4);
  for (int i = 0; i < 2000; ++i) {
    const float value = range.GetRandomValue();
    // Casting to int and back drops a fraction, so only whole numbers pass.
    ASSERT_EQ(value, static_cast<float>(static_cast<int>(value)));
    ASSERT_GE(value, 1.0f);
    ASSERT_LE(value, 5.0f);
    seen.insert(value);
  }
  // 5 is allowed above but not demanded here, since only a draw of exactly 5.0 gives it.
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) EXPECT_TRUE(seen.count(v)) << v;
}

}  // namespace
