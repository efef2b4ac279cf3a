#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/matrix.h"
#include "platform/core/quaternion.h"

using engine::Mat4;
using engine::Quat;
using engine::Vec3;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
// Every component the same bits, but any NaN for a NaN.
void ExpectSameBits(Quat want, Quat got, Vec3 angles) {
  const float w4[] = {want.x, want.y, want.z, want.w}, g4[] = {got.x, got.y, got.z, got.w};
  for (int i = 0; i < 4; ++i) {
    if (std::isnan(w4[i])) {
      EXPECT_TRUE(std::isnan(g4[i])) << angles.x << " " << angles.y << " " << angles.z << " component " << i;
      continue;
    }
    EXPECT_EQ(std::memcmp(&w4[i], &g4[i], sizeof(float)), 0) << angles.x << " " << angles.y << " " << angles.z
                                                              << " component " << i << ": " << g4[i] << " for " << w4[i];
  }
}
}  // namespace

TEST(Quat, EulerAxesInDegrees) {
  ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), -Vec3::Up());
  ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up());
  ExpectNear(Quat::Euler(30, 200, 10).EulerAngles(), {30, 200, 10});
  ExpectNear(Quat::Euler(-30, -90, 0).EulerAngles(), {330, 270, 0});
}

// Euler is the product of three AngleAxis turns; its shortcuts (unit axes taken as they
// are, no sine for a zero angle) must not move a bit, signed zeros included: animated
// poses and so match results are made of it.
TEST(Quat, EulerIsTheAngleAxisProductBitForBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float angles[] = {0.0f,   -0.0f, 1e-45f, -1e-45f, 1e-30f, 0.37f,  -3.9f, 6,     -35,  90,
                          180,    -180,  200,    359.99f, 360,    -720.5f, 1e6f,  -3e7f, 1e38f, inf,
                          -inf,   std::numeric_limits<float>::quiet_NaN()};
  for (float x : angles)
    for (float y : angles)
      for (float z : angles) {
        const Quat want = Quat::AngleAxis(y, Vec3::Up()) * Quat::AngleAxis(x, Vec3::Right()) *
                          Quat::AngleAxis(z, Vec3::Forward());
        ExpectSameBits(want, Quat::Euler(x, y, z), {x, y, z});
      }
  // The swing of a walking body: one axis turns, the others are ±0 as 0 × sin makes them.
  for (int f = 0; f < 2000; ++f) {
    const float s = std::sin(0.0123f * static_cast<float>(f));
    const Vec3 r = Vec3{4, 0, 6} * s;
    const Quat want = Quat::AngleAxis(r.y, Vec3::Up()) * Quat::AngleAxis(r.x, Vec3::Right()) *
                      Quat::AngleAxis(r.z, Vec3::Forward());
    const Quat got = Quat::Euler(r);
    EXPECT_EQ(std::memcmp(&want, &got, sizeof(Quat)), 0) << "frame " << f;
  }
}

// The animator's turn of a part from its rest: the same bits as the product it stands for,
// whatever the rest (signed-zero identities, a general turn, one not of unit length).
TEST(Quat, EulerAfterIsTheRestTimesEulerBitForBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float angles[] = {0.0f, -0.0f, 1e-45f, -1e-30f, 0.37f, -3.9f, 6, -35, 90, 180, 359.99f, -720.5f, 1e6f, inf,
                          std::numeric_limits<float>::quiet_NaN()};
  const Quat rests[] = {Quat::Identity(), Quat(-0.0f, 0.0f, -0.0f, 1.0f), Quat::Euler(10, -200, 33),
                        Quat(0.5f, -0.25f, 2, 0.75f)};
  for (const Quat& rest : rests)
    for (float x : angles)
      for (float y : angles)
        for (float z : angles) {
          ExpectSameBits(rest * Quat::Euler(x, y, z), Quat::EulerAfter(rest, {x, y, z}), {x, y, z});
        }
}

TEST(Quat, LookRotationAndAngles) {
  Quat q = Quat::LookRotation({-1, 0, 0});
  ExpectNear(q * Vec3::Forward(), {-1, 0, 0});
  ExpectNear(q * Vec3::Up(), Vec3::Up());
  ExpectNear(Quat::LookRotation({0, 1, 0}) * Vec3::Forward(), Vec3::Up());  // parallel to up
  EXPECT_EQ(Quat::LookRotation({0, 0, 0}), Quat::Identity());
  EXPECT_NEAR(Quat::Angle(Quat::Identity(), Quat::Euler(0, 45, 0)), 45.0f, 1e-3f);
  ExpectNear(Quat::FromToRotation({1, 0, 0}, {0, 0, 1}) * Vec3{1, 0, 0}, {0, 0, 1});
  ExpectNear(Quat::FromToRotation({1, 0, 0}, {-1, 0, 0}) * Vec3{1, 0, 0}, {-1, 0, 0});
}

TEST(Mat4, TrsAndInverse) {
  Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(0, 90, 0), {2, 2, 2});
  ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), {3, 2, 3});
  ExpectNear(m.Inverse().MultiplyPoint3x4({3, 2, 3}), {0, 0, 1});
  ExpectNear(Mat4::View({0, 0, -5}, Quat::Identity()).MultiplyPoint3x4({0, 0, 0}), {0, 0, -5});
}
