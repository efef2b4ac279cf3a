/*
 * Derives six inward-facing planes from the rows of a clip matrix and tests spheres against them.
 */
#include "platform/render/frustum.h"

#include <array>

namespace engine {

Frustum::Frustum(const Mat4& m) {
  auto row = [&](int r) { return std::array<float, 4>{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto make = [](std::array<float, 4> a, std::array<float, 4> b, float s) {
    Plane p{{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}, a[3] + s * b[3]};
    float len = p.n.Length();
    // Unit normals make n·c + d a true distance, comparable with a radius.
    if (len > 0) p.n = p.n / len, p.d /= len;
    return p;
  };
  planes_[0] = make(r3, r0, 1);
  planes_[1] = make(r3, r0, -1);
  planes_[2] = make(r3, r1, 1);
  planes_[3] = make(r3, r1, -1);
  planes_[4] = make(r3, r2, 1);
  planes_[5] = make(r3, r2, -1);
}

bool Frustum::SphereVisible(Vec3 c, float r) const {
  for (const Plane& p : planes_)
    if (Vec3::Dot(p.n, c) + p.d < -r) return false;
  // May keep a sphere just outside a corner, since no single plane excludes it.
  return true;
}

}  // namespace engine
