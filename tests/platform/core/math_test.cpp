#include <gtest/gtest.h>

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
}  // namespace

TEST(Quat, EulerAxesInDegrees) {
  ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), -Vec3::Up());
  ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up());
  ExpectNear(Quat::Euler(30, 200, 10).EulerAngles(), {30, 200, 10});
  ExpectNear(Quat::Euler(-30, -90, 0).EulerAngles(), {330, 270, 0});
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
