// Exact geometry of the three collider shapes in world space: bounds, closest points and
// the touch test used by overlap queries and trigger contacts. No library types here, so
// the results do not depend on a collision engine's margins or iteration limits.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector.h"

namespace engine {

enum class ShapeType : unsigned char { Box, Sphere, Capsule };

// A shape placed in the world, sizes already scaled. A capsule is the set of points within
// `radius` of a segment of half length `halfSegment` along local axis `axis` (0 x, 1 y, 2 z).
struct WorldShape {
  ShapeType type = ShapeType::Box;
  Vec3 center;
  Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};  // the local axes, world space
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};
  float radius = 0.5f;
  float halfSegment = 0;
  int axis = 1;

  static WorldShape Box(Vec3 center, Vec3 halfExtents, Quat rotation = Quat::Identity());
  static WorldShape Sphere(Vec3 center, float radius);
  // `height` is the full height, caps included; a height below 2 * radius is a sphere.
  static WorldShape Capsule(Vec3 center, float radius, float height, int axis, Quat rotation = Quat::Identity());
  void SetRotation(Quat rotation);

  Vec3 SegmentStart() const { return center - axes[axis] * halfSegment; }
  Vec3 SegmentEnd() const { return center + axes[axis] * halfSegment; }
  // Half size of the world axis-aligned box around the shape.
  Vec3 AabbExtents() const;
  // The point of the shape nearest to `p`; `p` itself when it lies inside.
  Vec3 ClosestPoint(Vec3 p) const;
};

// True when the two shapes are at most `tolerance` apart (touching counts).
bool ShapesTouch(const WorldShape& a, const WorldShape& b, float tolerance);

// Squared distance from a segment to an axis-aligned box centred at the origin; exact.
// `closestParam`, when given, receives the segment parameter (0..1) of a nearest point.
float SegmentBoxDistanceSquared(Vec3 p0, Vec3 p1, Vec3 halfExtents, float* closestParam = nullptr);

// Sweeps `box` along the unit vector `direction` for at most `distance` and finds when it
// first comes within `tolerance` of `target`. Returns false when it never does (or touches
// only before the start). On success `time` is the distance travelled (0 if touching at
// the start), `point` a point where they meet and `normal` the target's surface normal
// there, pointing at the box.
bool SweepBox(const WorldShape& box, Vec3 direction, float distance, const WorldShape& target, float tolerance,
              float& time, Vec3& point, Vec3& normal);
// Squared distance between two segments.
float SegmentSegmentDistanceSquared(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1);
// Squared distance from a point to a segment.
float PointSegmentDistanceSquared(Vec3 p, Vec3 s0, Vec3 s1);

// Casts a ray from `origin` along the unit vector `direction` at `shape`: the first hit
// within `maxDistance` (touching the end counts), with the surface normal there. A ray that
// starts inside the shape does not hit it.
bool RayShape(const WorldShape& shape, Vec3 origin, Vec3 direction, float maxDistance, float& distance, Vec3& normal);

}  // namespace engine
