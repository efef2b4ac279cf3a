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
  static Mat4 TRS(Vec3 t, Quat q, Vec3 s);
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

// Inline: every world-cache update runs these. The sums keep their order (and the leading
// 0 + of the product, which turns a -0 into +0), so the results are the same bits.

inline Mat4 Mat4::Rotation(Quat q) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.At(0, 0) = 1 - 2 * (yy + zz);
  r.At(0, 1) = 2 * (xy - wz);
  r.At(0, 2) = 2 * (xz + wy);
  r.At(1, 0) = 2 * (xy + wz);
  r.At(1, 1) = 1 - 2 * (xx + zz);
  r.At(1, 2) = 2 * (yz - wx);
  r.At(2, 0) = 2 * (xz - wy);
  r.At(2, 1) = 2 * (yz + wx);
  r.At(2, 2) = 1 - 2 * (xx + yy);
  return r;
}

inline Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = Rotation(q);
  for (int row = 0; row < 3; ++row) {
    r.At(row, 0) *= s.x;
    r.At(row, 1) *= s.y;
    r.At(row, 2) *= s.z;
  }
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

inline Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
      r.At(row, c) = s;
    }
  return r;
}

inline Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

}  // namespace engine
