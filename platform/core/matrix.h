// 4x4 float matrix, column-major (m[column * 4 + row]), as GL expects it.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector.h"

namespace engine {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  static Mat4 Translation(Vec3 t);
  static Mat4 Scale(Vec3 s);
  static Mat4 Rotation(Quat q);
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  static Mat4 Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  // View matrix of a camera at `eye` with rotation `r` looking along its +z (right-handed
  // clip space: the camera looks down -z, so the view flips z).
  static Mat4 View(Vec3 eye, Quat r);

  float& At(int row, int column) { return m[column * 4 + row]; }
  float At(int row, int column) const { return m[column * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;      // with perspective divide
  Vec3 MultiplyPoint3x4(Vec3 p) const;   // affine part only
  Vec3 MultiplyVector(Vec3 v) const;
  Mat4 Inverse() const;                  // identity when singular
};

}  // namespace engine
