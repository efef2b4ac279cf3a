// The near-unit normalisations and arc skip the division (and the root) for a length that
// comes out exactly 1. They must give Normalized()'s and FromToRotation()'s bits for every
// input: directions normalised once (whose length is 1 only about two times in three),
// rotated axes, products of unit rotations, and anything else a caller may hand them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/core/quaternion.h"

using engine::Quat;
using engine::SameBits;
using engine::Vec3;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Values no random draw reaches: signed zeros, the smallest subnormal, lengths at the 1e-12
// cut, overflowing squares, infinities and NaN.
const std::vector<float> kOdd{0.0f, -0.0f, 1e-45f, -3e-39f, 1e-13f, 6e-13f, 1e-6f, 1, -1, 0.5f, 3e19f, -1e30f,
                              3.4e38f, kInf, -kInf, kNaN};

Quat RandomUnitQuat(std::mt19937& rng) {
  std::normal_distribution<float> n(0, 1);
  return Quat{n(rng), n(rng), n(rng), n(rng)}.Normalized();
}

}  // namespace

// Only two square sums have a root of exactly 1; the root being monotone, a window of a
// million floats either side of 1 settles it for all of them.
TEST(NearUnit, OnlyOneAndTheFloatAboveItHaveARootOfOne) {
  float s = 1.0f;
  for (int i = 0; i < (1 << 20); ++i) s = std::nextafter(s, 0.0f);
  for (int i = 0; i < (1 << 21); ++i, s = std::nextafter(s, 2.0f)) {
    ASSERT_EQ(engine::unit_length::RootIsOne(s), std::sqrt(s) == 1.0f) << std::hexfloat << s;
  }
  EXPECT_TRUE(engine::unit_length::RootIsOne(1.0f));
  EXPECT_TRUE(engine::unit_length::RootIsOne(1.0f + 0x1p-23f));
  for (float other : {1.0f - 0x1p-24f, 1.0f + 0x1p-22f, -1.0f, 0.0f, kInf, kNaN})
    EXPECT_FALSE(engine::unit_length::RootIsOne(other)) << other;
}

TEST(NearUnit, VectorsNormaliseToTheSameBits) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-40, 40);
  std::uniform_real_distribution<float> e(-30, 30);
  int unitAlready = 0;
  for (int i = 0; i < 400000; ++i) {
    const Vec3 v{u(rng), u(rng), u(rng)};
    const Vec3 once = v.Normalized();  // length 1 or an ulp off: both routes taken
    const Vec3 wide = v * std::exp2(e(rng));
    for (const Vec3 c : {v, once, wide}) {
      ASSERT_TRUE(SameBits(engine::NormalizedNearUnit(c), c.Normalized())) << c.x << " " << c.y << " " << c.z;
    }
    unitAlready += engine::unit_length::RootIsOne(once.SqrLength());
  }
  EXPECT_GT(unitAlready, 100000);
  EXPECT_LT(unitAlready, 390000);
  for (float x : kOdd)
    for (float y : kOdd)
      for (float z : kOdd) {
        const Vec3 c{x, y, z};
        EXPECT_TRUE(SameBits(engine::NormalizedNearUnit(c), c.Normalized())) << x << " " << y << " " << z;
      }
}

TEST(NearUnit, QuaternionsNormaliseToTheSameBits) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-3, 3);
  for (int i = 0; i < 400000; ++i) {
    const Quat product = RandomUnitQuat(rng) * RandomUnitQuat(rng);
    const Quat loose{u(rng), u(rng), u(rng), u(rng)};
    for (const Quat q : {product, loose, loose.Normalized()}) {
      ASSERT_TRUE(SameBits(q.NormalizedNearUnit(), q.Normalized())) << q.x << " " << q.y << " " << q.z << " " << q.w;
    }
  }
  for (float x : kOdd)
    for (float y : kOdd)
      for (float w : kOdd) {
        const Quat q{x, y, 0.25f, w};
        EXPECT_TRUE(SameBits(q.NormalizedNearUnit(), q.Normalized())) << x << " " << y << " " << w;
      }
}

// A flying projectile's case (its right axis turned by its rotation onto the velocity
// normalised once) and the others: tiny and opposite turns, the half turn's neighbourhood,
// lengths far from 1, zero and non-finite directions.
TEST(NearUnit, TheArcIsFromToRotationsBits) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> u(-20, 20);
  std::uniform_real_distribution<float> tiny(-1e-3f, 1e-3f);
  auto expectSame = [](Vec3 from, Vec3 to) {
    const Quat fast = Quat::FromToRotationNearUnit(from, to), plain = Quat::FromToRotation(from, to);
    EXPECT_TRUE(SameBits(fast, plain)) << "(" << from.x << " " << from.y << " " << from.z << ") to (" << to.x << " "
                                       << to.y << " " << to.z << ")";
    return SameBits(fast, plain);
  };
  for (int i = 0; i < 200000; ++i) {
    const Vec3 right = RandomUnitQuat(rng) * Vec3::Right();
    const Vec3 v{u(rng), u(rng), u(rng)};
    const Vec3 nudged = (right + Vec3{tiny(rng), tiny(rng), tiny(rng)}).Normalized();
    ASSERT_TRUE(expectSame(right, v.Normalized()));
    ASSERT_TRUE(expectSame(right, nudged));
    ASSERT_TRUE(expectSame(right, (-nudged).Normalized()));
    ASSERT_TRUE(expectSame(right * 3, v));
  }
  const Vec3 x = Vec3::Right();
  for (const Vec3 to : {x, -x, Vec3{-1, 1e-4f, 0}, Vec3{-1, 2e-3f, 0}, Vec3::Up(), Vec3{}, Vec3{1e-13f, 0, 0},
                        Vec3{kInf, 0, 0}, Vec3{kNaN, 1, 0}, Vec3{3e30f, -3e30f, 1}}) {
    expectSame(x, to);
    expectSame(to, x);
    expectSame(Vec3::Up(), to);
  }
}
