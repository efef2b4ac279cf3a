// The six planes of a view-projection matrix, for culling bounding spheres.
#pragma once

#include "platform/core/matrix.h"
#include "platform/core/vector.h"

namespace engine {

class Frustum {
 public:
  explicit Frustum(const Mat4& viewProjection);
  // False only when the sphere lies wholly outside one plane (so it may still be off-screen
  // near a corner: culling errs on drawing).
  bool SphereVisible(Vec3 centre, float radius) const;

 private:
  struct Plane {
    Vec3 n;  // inward
    float d;
  };
  Plane planes_[6];
};

}  // namespace engine
