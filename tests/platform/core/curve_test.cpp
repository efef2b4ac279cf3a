/*
 * Checks keyframe curves and colour gradients against values worked out by hand. Curves are built
 * from key lists, from the Linear and Constant helpers and from JSON, then sampled between, on and
 * beyond their keys. Creation reports failure through its return value and an error text, so a
 * result is sampled only after success has been asserted.
 */
#include "platform/core/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::Curve;
using engine::Gradient;
using engine::Keyframe;

TEST(Curve, HermiteAgainstHandComputedValues) {
  // Keys (0, 0, out 2) and (2, 1, in -1): dt = 2.
  // At t = 0.5: s = 0.25, h00 = 0.84375, h10 = 0.140625, h01 = 0.15625, h11 = -0.046875
  //   v = 0.15625 * 1 + 0.140625 * 2 * 2 + (-0.046875) * 2 * (-1) = 0.15625 + 0.5625 + 0.09375 = 0.8125
  // At t = 1: s = 0.5, h10 = 0.125, h01 = 0.5, h11 = -0.125 -> 0.5 + 0.5 + 0.25 = 1.25
  Curve c;
  std::string error;
  // A key lists time, value, incoming slope and outgoing slope. The first key's incoming and the
  // last key's outgoing slope play no part between the two.
  ASSERT_TRUE(Curve::Create({{0, 0, 0, 2}, {2, 1, -1, 0}}, c, error)) << error;
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.8125f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 1.25f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 1.0f);
  // Clamped outside the keys.
  EXPECT_FLOAT_EQ(c.Evaluate(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(9.0f), 1.0f);
}

TEST(Curve, LinearConstantAndSteppedSegments) {
  // From (0, 1) to (1, 3) the slope is 2, so t = 0.25 gives 1 + 0.25 * 2 = 1.5.
  Curve lin = Curve::Linear(0, 1, 1, 3);
  EXPECT_FLOAT_EQ(lin.Evaluate(0.25f), 1.5f);
  EXPECT_FLOAT_EQ(Curve::Constant(4).Evaluate(0.7f), 4.0f);
  Curve step;
  std::string error;
  float inf = std::numeric_limits<float>::infinity();
  // An infinite outgoing slope holds the key's value up to the next key, whose own value applies
  // from its exact time on.
  ASSERT_TRUE(Curve::Create({{0, 1, 0, inf}, {1, 5, 0, 0}}, step, error));
  EXPECT_FLOAT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_FLOAT_EQ(step.Evaluate(1.0f), 5.0f);
  EXPECT_FLOAT_EQ(Curve().Evaluate(0.5f), 0.0f);  // empty curve
}

TEST(Curve, BadKeysAreRefusedWithAReason) {
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"keys": []})", "no keys"},
      {R"({"keys": [{"time": 1, "value": 0}, {"time": 0.5, "value": 1}]})", "increasing time"},
      {R"({"keys": [{"time": 0, "value": 0}, {"time": 0, "value": 1}]})", "increasing time"},
      {R"({"keys": [{"time": 0}]})", "missing \"value\""},
      {R"({"keys": [{"time": "a", "value": 1}]})", "not a number"},
      {R"({"nokeys": 1})", "no \"keys\""},
      {R"(not json)", "not a JSON object"},
  };
  for (const auto& c : cases) {
    // Starts non-empty so that the Empty() check below proves a failed load clears the curve
    // instead of leaving the old keys.
    Curve curve = Curve::Constant(3);
    std::string error;
    EXPECT_FALSE(Curve::FromJson(c.json, curve, error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << " -> " << error;
    EXPECT_TRUE(curve.Empty());
  }
  Curve ok;
  std::string error;
  ASSERT_TRUE(Curve::FromJson(R"({"keys": [{"time": 0, "value": 0, "out": 1}, {"time": 1, "value": 1, "in": 1}]})",
                              ok, error))
      << error;
  // Both slopes equal the chord's slope of 1, so the Hermite terms cancel to a straight line: 0.5
  // + 0.125 - 0.125 = 0.5.
  EXPECT_FLOAT_EQ(ok.Evaluate(0.5f), 0.5f);
}

TEST(Gradient, InterpolatesColourAndAlphaSeparately) {
  Gradient g;
  std::string error;
  // The colours are listed latest first, which a gradient accepts although a curve refuses keys
  // out of order.
  ASSERT_TRUE(Gradient::FromJson(
      R"({"colors": [{"time": 1, "r": 0, "g": 0, "b": 1}, {"time": 0, "r": 1, "g": 0, "b": 0}],
          "alphas": [{"time": 0, "a": 1}, {"time": 0.5, "a": 0}]})",
      g, error))
      << error;
  // At 0.25 the colour is a quarter of the way from red to blue, while alpha, whose keys end at
  // 0.5, is already halfway to 0.
  engine::Color mid = g.Evaluate(0.25f);
  EXPECT_FLOAT_EQ(mid.r, 0.75f);
  EXPECT_FLOAT_EQ(mid.b, 0.25f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
  EXPECT_FLOAT_EQ(g.Evaluate(0.9f).a, 0.0f);
  EXPECT_EQ(Gradient().Evaluate(0.3f), engine::Color::White());
}
