/*
 * Builds placement, camera and projection matrices, applies them to points and directions, and
 * inverts them. Vectors are columns, so the rightmost factor of a product acts first and
 * translation sits in m[12] to m[14]. Each builder starts from the identity of a default Mat4 and
 * writes only the entries that differ.
 */
#include "platform/core/matrix.h"

#include <cmath>
#include <numbers>

namespace engine {

Mat4 Mat4::Translation(Vec3 t) {
  Mat4 r;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Mat4 Mat4::Scale(Vec3 s) {
  Mat4 r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

// Maps view depth -n to -1 and -f to 1 after the divide by w. `n` and `f` must differ and `aspect`
// must not be 0.
Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float n, float f) {
  Mat4 r;
  // Dividing by 360 and not 180 halves the angle as it turns into radians: 90 degrees gives
  // tan(45°) = 1, so t = 1.
  float t = 1.0f / std::tan(fovYDegrees * std::numbers::pi_v<float> / 360.0f);
  r.m[0] = t / aspect;
  r.m[5] = t;
  r.m[10] = (f + n) / (n - f);
  // Makes w equal to -z, so the divide shrinks things with distance; m[15] must then lose the
  // identity's 1.
  r.m[11] = -1;
  r.m[14] = 2 * f * n / (n - f);
  r.m[15] = 0;
  return r;
}

// Scales and shifts each axis of the box to [-1, 1]. With l = 0 and rt = 800, x is scaled by
// 0.0025 and moved by -1, so 0 lands on -1 and 800 on 1. w stays 1, and opposite sides must
// differ.
Mat4 Mat4::Orthographic(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  r.m[0] = 2 / (rt - l);
  r.m[5] = 2 / (t - b);
  r.m[10] = -2 / (f - n);
  r.m[12] = -(rt + l) / (rt - l);
  r.m[13] = -(t + b) / (t - b);
  r.m[14] = -(f + n) / (f - n);
  return r;
}

Mat4 Mat4::View(Vec3 eye, Quat q) {
  // World to camera: inverse rotation and translation, then flip z so +z looks into the screen.
  Mat4 flip = Scale({1, 1, -1});
  // Read from the right: move the eye to the origin, undo the rotation, flip z. For an unrotated
  // eye at (0, 0, -10) the world origin becomes (0, 0, 10), then (0, 0, -10), in front of the
  // camera. Inverse() only conjugates, so `q` must have unit length.
  return flip * Rotation(q.Inverse()) * Translation(-eye);
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
  float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
  float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
  float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
  // Affine matrices give w = 1 and need no divide; for w = 0 the undivided result is returned, as
  // dividing would give infinities or NaN.
  if (w != 0 && w != 1) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Leaves out the fourth column, so translation does not affect directions.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Mat4 Mat4::Inverse() const {
  const float* a = m;
  // Holds the adjugate, the transposed cofactors; dividing it by the determinant gives the
  // inverse.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The first row of the adjugate times the first column of the matrix is the determinant, so the
  // cofactors are reused.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // `r` is still the identity here. The test is for exactly 0, so small scales still invert: a
  // uniform 0.001 has a determinant of about 1e-9.
  if (det == 0 || !std::isfinite(det)) return r;
  float invDet = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
  return r;
}

}  // namespace engine
