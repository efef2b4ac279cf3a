// Rotations as unit quaternions. Angles are in degrees, as everywhere in the game;
// Euler angles apply z, then x, then y (roll, pitch, yaw) in world terms.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/core/same_bits.h"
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
  // rest * Euler(degrees), bit for bit, each of its three products worked out four lanes
  // at a time: an animator turns every posed part from its rest by it each frame. The rest
  // is read where it lies, after the sines, not copied in and kept across their calls.
  static inline Quat EulerAfter(const Quat& rest, Vec3 degrees);
  // Rotation whose forward (+z) points along `forward` and whose up is as close to `up`
  // as possible. A zero `forward` gives the identity.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  static Quat FromToRotation(Vec3 from, Vec3 to);
  // FromToRotation's bits, for directions that mostly have unit length already (one normalised
  // once, an axis turned by a unit rotation): normalised by NormalizedNearUnit, they are not
  // divided by a length that comes out exactly 1, and the arc is normalised the same way.
  static Quat FromToRotationNearUnit(Vec3 from, Vec3 to);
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
  // Normalized()'s bits, quicker for a quaternion that is mostly of unit length already (a
  // product of unit rotations): see NormalizedNearUnit(Vec3).
  inline Quat NormalizedNearUnit() const;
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

namespace unit_length {
using Lanes = float __attribute__((vector_size(16)));
// A square sum of 1 or 1 + 2^-23, the two whose root is exactly 1 (their bits are adjacent).
inline bool RootIsOne(float squareSum) { return FloatBits(squareSum) - 0x3f800000u <= 1u; }
}  // namespace unit_length

// Vec3::Normalized()'s bits. A length that comes out exactly 1 is not divided by (v / 1 is v):
// the square sums whose correctly rounded root is 1 are 1 and 1 + 2^-23 alone (1 - 2^-24, the
// float below 1, has a root that rounds down to it), so the root is not taken for them either.
// Any other length divides the components as one vector division, each lane the same IEEE
// quotient as its own scalar division.
inline Vec3 NormalizedNearUnit(Vec3 v) {
  const float s = v.SqrLength();  // Length()'s square sum, in its order
  if (unit_length::RootIsOne(s)) return v;
  const float len = std::sqrt(s);
  if (!(len > 1e-12f)) return Vec3{};
  const unit_length::Lanes q = unit_length::Lanes{v.x, v.y, v.z, 0.0f} / len;
  return {q[0], q[1], q[2]};
}

inline Quat Quat::NormalizedNearUnit() const {
  const float s = x * x + y * y + z * z + w * w;  // Normalized()'s square sum, in its order
  if (unit_length::RootIsOne(s)) return *this;    // a root of 1: finite, above 1e-12
  const float len = std::sqrt(s);
  if (!(len > 1e-12f) || !std::isfinite(len)) return Identity();
  const unit_length::Lanes q = unit_length::Lanes{x, y, z, w} / len;
  return {q[0], q[1], q[2], q[3]};
}

namespace quat_lanes {
using Lanes = unit_length::Lanes;
using Bits = uint32_t __attribute__((vector_size(16)));
// `v` with the sign of the lanes marked in `signs` flipped: exactly v's negation there.
inline Lanes Flip(Lanes v, Bits signs) { return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(v) ^ signs); }
// Quat's product a * b, each lane the same operations in the same order as its component
// (a - c is a + -c and x * -c is -(x * c), bit for bit).
[[gnu::always_inline]] inline Lanes Product(Lanes a, Lanes b) {
  constexpr uint32_t s = 0x80000000u;
  const Lanes t0 = __builtin_shufflevector(a, a, 3, 3, 3, 3) * b;
  const Lanes t1 = __builtin_shufflevector(a, a, 0, 0, 0, 0) * Flip(__builtin_shufflevector(b, b, 3, 2, 1, 0), Bits{0, s, 0, s});
  const Lanes t2 = __builtin_shufflevector(a, a, 1, 1, 1, 1) * Flip(__builtin_shufflevector(b, b, 2, 3, 0, 1), Bits{0, 0, s, s});
  const Lanes t3 = __builtin_shufflevector(a, a, 2, 2, 2, 2) * Flip(__builtin_shufflevector(b, b, 1, 0, 3, 2), Bits{s, 0, 0, s});
  return ((t0 + t1) + t2) + t3;
}
}  // namespace quat_lanes

inline Quat Quat::EulerAfter(const Quat& rest, Vec3 degrees) {
  using quat_lanes::Lanes;
  const HalfAngle y = HalfOf(degrees.y), x = HalfOf(degrees.x), z = HalfOf(degrees.z);
  const Lanes qy{0.0f * y.sin, y.sin, 0.0f * y.sin, y.cos};
  const Lanes qx{x.sin, 0.0f * x.sin, 0.0f * x.sin, x.cos};
  const Lanes qz{0.0f * z.sin, 0.0f * z.sin, z.sin, z.cos};
  const Lanes r = quat_lanes::Product(Lanes{rest.x, rest.y, rest.z, rest.w},
                                      quat_lanes::Product(quat_lanes::Product(qy, qx), qz));
  return {r[0], r[1], r[2], r[3]};
}

namespace unit_length {
// FromToRotation's half turn, for two opposite directions a and b = -a (a normalised).
Quat HalfTurnFrom(Vec3 a);

// The shortest arc from a to b, both normalised (or zero): FromToRotation's work after its
// normalisations, with the arc normalised by `normalise`. The rare half turn stays out of line.
template <class Normalise>
[[gnu::always_inline]] inline Quat ArcBetween(Vec3 a, Vec3 b, Normalise normalise) {
  if (a.SqrLength() == 0 || b.SqrLength() == 0) return Quat::Identity();
  const float d = Vec3::Dot(a, b);
  if (d < -0.999999f) return HalfTurnFrom(a);
  const Vec3 c = Vec3::Cross(a, b);
  return normalise(Quat{c.x, c.y, c.z, 1.0f + d});
}
}  // namespace unit_length

// In the header, always inlined: a missile's flight and the axis setters turn by it every
// frame, and a call would pass the vectors through memory in the middle of their one chain of
// roots and quotients.
[[gnu::always_inline]] inline Quat Quat::FromToRotationNearUnit(Vec3 from, Vec3 to) {
  return unit_length::ArcBetween(engine::NormalizedNearUnit(from), engine::NormalizedNearUnit(to),
                                 [](Quat q) { return q.NormalizedNearUnit(); });
}

}  // namespace engine
