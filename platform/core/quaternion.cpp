/*
 * Builds rotations from an axis or from directions, blends and compares them, and turns them back
 * into Euler angles. Angles cross the interface in degrees and become radians only inside. Zero or
 * parallel directions are caught before they can lead to a division by zero.
 */
#include "platform/core/quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  // fmod keeps the sign, so -90 becomes 270. A tiny negative such as -1e-6 rounds up to exactly
  // 360 here, which the next line turns into 0.
  if (d < 0) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  if (n.SqrLength() == 0) return Identity();
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat::HalfAngle Quat::SinCos(float radians) { return {std::sin(radians), std::cos(radians)}; }

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrLength() == 0) return Identity();
  Vec3 r = Vec3::Cross(up, f).Normalized();
  if (r.SqrLength() == 0) {
    // `up` is parallel to `forward`: any perpendicular will do, keep it stable.
    r = Vec3::Cross(std::fabs(f.y) < 0.99f ? Vec3::Up() : Vec3::Right(), f).Normalized();
  }
  // `up` is only a hint; this recomputed axis is perpendicular to both others.
  Vec3 u = Vec3::Cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch solves first for a component that is large, so `s`, four times that component,
  // stays well away from 0. A half turn about y has diagonal (-1, 1, -1) and trace -1, takes the
  // m11 branch with s = 4 and gives (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quat unit_length::HalfTurnFrom(Vec3 a) {
  Vec3 axis = Vec3::Cross(Vec3::Right(), a);
  // Right is no use when `a` lies along x, as their cross product vanishes.
  if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
  return Quat::AngleAxis(180.0f, axis);
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
  return unit_length::ArcBetween(from.Normalized(), to.Normalized(), [](Quat q) { return q.Normalized(); });
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float d = Dot(a, b);
  // q and -q are the same rotation; negating one makes the blend take the shorter way.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Here sin(theta) is close to 0 and the weights below would lose precision, so a normalised
  // straight blend stands in.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}.Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quat::Angle(Quat a, Quat b) {
  // Rounding can push the dot product past 1, where acos gives NaN. Its acos is half the rotation
  // angle, hence the doubling.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Vec3 Quat::EulerAngles() const {
  // Inverse of Euler(): q = Ry * Rx * Rz.
  float sinX = 2.0f * (w * x - y * z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  // Near a pitch of ±90 degrees, yaw and roll turn about the same axis and cannot be told apart,
  // so yaw takes the whole turn and roll is 0.
  if (std::fabs(sinX) > 0.9999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
  }
  // Negative angles wrap, so a pitch of -90 is returned as 270.
  return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

}  // namespace engine
