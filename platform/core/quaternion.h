// Rotations as unit quaternions. Angles are in degrees, as everywhere in the game;
// Euler angles apply z, then x, then y (roll, pitch, yaw) in world terms.
#pragma once

#include <cmath>
#include <numbers>

#include "platform/core/vector.h"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat Identity() { return {}; }
  static Quat AngleAxis(float degrees, Vec3 axis);
  // In the header: an animator builds one for each posed part each frame.
  static Quat Euler(float xDegrees, float yDegrees, float zDegrees) {
    // Applied z first, then x, then y: AngleAxis about Up, Right and Forward multiplied in
    // that order, bit for bit. The axes are unit already, and the zero components stay
    // products (0 × sin keeps the sign of the sine) so the result has the same signed zeros.
    const HalfAngle y = HalfOf(yDegrees), x = HalfOf(xDegrees), z = HalfOf(zDegrees);
    const Quat qy{0.0f * y.sin, y.sin, 0.0f * y.sin, y.cos};
    const Quat qx{x.sin, 0.0f * x.sin, 0.0f * x.sin, x.cos};
    const Quat qz{0.0f * z.sin, 0.0f * z.sin, z.sin, z.cos};
    return qy * qx * qz;
  }
  static Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // Rotation whose forward (+z) points along `forward` and whose up is as close to `up`
  // as possible. A zero `forward` gives the identity.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  static Quat FromToRotation(Vec3 from, Vec3 to);
  static Quat Slerp(Quat a, Quat b, float t);
  static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Smallest angle in degrees between two rotations.
  static float Angle(Quat a, Quat b);

  // The products, Normalized and IsFinite sit in this header because every transform
  // update calls them; inlined they compute the same operations in the same order.
  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
  }
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(len > 1e-12f) || !std::isfinite(len)) return Identity();
    return {x / len, y / len, z / len, w / len};
  }
  // Euler angles in degrees, each in [0, 360).
  Vec3 EulerAngles() const;
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

 private:
  // Sine and cosine of half the angle, as AngleAxis takes them. A zero half angle (either
  // sign) has them exactly, sin(±0) = ±0 and cos(±0) = 1, without the call: animated parts
  // mostly turn about one axis and hold the others at ±0.
  struct HalfAngle {
    float sin, cos;
  };
  static HalfAngle HalfOf(float degrees) {
    const float half = degrees * (std::numbers::pi_v<float> / 180.0f) * 0.5f;
    if (half == 0) return {half, 1.0f};
    return SinCos(half);
  }
  // Out of line, so that the sines are always the library's, never folded by the compiler
  // for a constant angle.
  static HalfAngle SinCos(float radians);
};

}  // namespace engine
