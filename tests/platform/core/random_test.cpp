/*
 * Checks the seeded random stream, its range mapping and the scripted values that can stand in for
 * draws. The generator is shared static state, so each test takes a RandomStateGuard before it
 * seeds. Reseeding with the same number restarts the same stream, which is how the tests compare
 * one run of draws with another.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <set>

using engine::Random;
using engine::RandomStateGuard;

TEST(Random, SameSeedSameStream) {
  RandomStateGuard guard;
  Random::InitState(1234);
  std::vector<float> a;
  for (int i = 0; i < 50; ++i) a.push_back(Random::Range(-5.0f, 5.0f));
  Random::InitState(1234);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a[i], Random::Range(-5.0f, 5.0f)) << i;
  Random::InitState(1235);
  int same = 0;
  for (int i = 0; i < 50; ++i) same += a[i] == Random::Range(-5.0f, 5.0f);
  // Different streams may still agree by chance, so up to two equal draws are tolerated.
  EXPECT_LT(same, 3);
}

TEST(Random, StreamIsFixedAcrossPlatforms) {
  // Pure integer arithmetic (PCG32) and our own range mapping: these numbers must never
  // change with the compiler or library, or seeds stop naming the same match.
  RandomStateGuard guard;
  Random::InitState(42);
  EXPECT_EQ(Random::NextUInt(), 1085446021u);
  EXPECT_EQ(Random::NextUInt(), 176895750u);
  EXPECT_EQ(Random::NextUInt(), 789123591u);
  Random::InitState(42);
  // The first draw scaled down: 1085446021 / 2^32 is about 0.252725.
  EXPECT_FLOAT_EQ(Random::Range(0.0f, 1.0f), 0.25272509f);
  // The second draw, 176895750, leaves 50 modulo 100.
  EXPECT_EQ(Random::Range(0, 100), 50);
}

TEST(Random, RangesKeepTheirEnds) {
  RandomStateGuard guard;
  Random::InitState(7);
  std::set<int> ints;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);  // the upper end is excluded
    ints.insert(v);
    float f = Random::Range(2.0f, 3.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 3.0f);  // both ends included
    engine::Vec3 p = Random::InsideUnitSphere();
    ASSERT_LE(p.SqrLength(), 1.0f);
  }
  // All ten values turned up, so neither 0 nor 9 is out of reach.
  EXPECT_EQ(ints.size(), 10u);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 3), 5);
  EXPECT_EQ(Random::Range(-3, -2), -3);
}

TEST(Random, ScriptedDrawsComeOutExactlyAndLeaveTheStreamAlone) {
  RandomStateGuard guard;
  Random::InitState(99);
  // Taken before scripting, then the seed is set again, so the last check can show that the
  // scripted draws used up nothing of the stream.
  float unscripted = Random::Range(0.0f, 1.0f);
  Random::InitState(99);
  // One value goes to each scalar draw and three, as x, y and z, to the sphere point. The integer
  // range cuts 3.9 down to 3.
  Random::Script({5.0, 0.25, 3.9, 0.1, -0.2, 0.3});
  EXPECT_EQ(Random::Range(1.0f, 5.0f), 5.0f);  // the exact upper end
  EXPECT_EQ(Random::Value(), 0.25f);
  EXPECT_EQ(Random::Range(0, 10), 3);
  engine::Vec3 p = Random::InsideUnitSphere();
  EXPECT_EQ(p, engine::Vec3(0.1f, -0.2f, 0.3f));
  EXPECT_EQ(Random::ScriptedLeft(), 0u);
  EXPECT_EQ(Random::Range(0.0f, 1.0f), unscripted);
}

TEST(Random, CurrentStateFollowsTheSeedAndEveryRealDraw) {
  RandomStateGuard guard;
  Random::InitState(5);
  const Random::StreamState seeded = Random::CurrentState();
  Random::InitState(6);
  EXPECT_NE(Random::CurrentState(), seeded);
  Random::InitState(5);
  EXPECT_EQ(Random::CurrentState(), seeded);
  // A single scripted value, so the first Value() uses it up and the second draws from the stream.
  Random::Script({0.5});
  Random::Value();
  EXPECT_EQ(Random::CurrentState(), seeded) << "a scripted draw leaves the stream alone";
  Random::Value();
  const Random::StreamState drawn = Random::CurrentState();
  EXPECT_NE(drawn, seeded);
  EXPECT_EQ(drawn.increment, seeded.increment) << "the stream's increment is fixed by its seed";
}
