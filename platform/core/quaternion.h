// Rotations as unit quaternions. Angles are in degrees, as everywhere in the game;
// Euler angles apply z, then x, then y (roll, pitch, yaw) in world terms.
#pragma once

#include "platform/core/vector.h"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat Identity() { return {}; }
  static Quat AngleAxis(float degrees, Vec3 axis);
  static Quat Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // Rotation whose forward (+z) points along `forward` and whose up is as close to `up`
  // as possible. A zero `forward` gives the identity.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
  static Quat FromToRotation(Vec3 from, Vec3 to);
  static Quat Slerp(Quat a, Quat b, float t);
  static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Smallest angle in degrees between two rotations.
  static float Angle(Quat a, Quat b);

  Quat operator*(Quat o) const;
  Vec3 operator*(Vec3 v) const;
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const;
  // Euler angles in degrees, each in [0, 360).
  Vec3 EulerAngles() const;
  bool IsFinite() const;
};

}  // namespace engine
