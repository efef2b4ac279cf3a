/*
 * Tests segment, box and capsule geometry in two ways: seeded random segments and boxes are
 * compared with a dense sampling of the segment, and hand-worked cases are checked against known
 * answers. The distance functions return squares, so expected values are squared too.
 */
#include "platform/physics/shape_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/random.h"

namespace engine {
namespace {

// Brute force: the squared distance from points along the segment, densely sampled.
float SampledSegmentBox(Vec3 p0, Vec3 p1, Vec3 h) {
  float best = 1e30f;
  for (int i = 0; i <= 20000; ++i) {
    Vec3 p = Vec3::Lerp(p0, p1, float(i) / 20000);
    // Per-axis overshoot beyond a box centred on the origin with half extents h; zero within the
    // slab, so points inside give distance 0.
    Vec3 q{std::fmax(std::fabs(p.x) - h.x, 0.f), std::fmax(std::fabs(p.y) - h.y, 0.f),
           std::fmax(std::fabs(p.z) - h.z, 0.f)};
    best = std::fmin(best, q.SqrLength());
  }
  return best;
}

TEST(ShapeGeometry, SegmentBoxDistanceMatchesSampling) {
  RandomStateGuard guard;
  Random::InitState(7);
  for (int i = 0; i < 300; ++i) {
    Vec3 p0{Random::Range(-3.f, 3.f), Random::Range(-3.f, 3.f), Random::Range(-3.f, 3.f)};
    Vec3 p1{Random::Range(-3.f, 3.f), Random::Range(-3.f, 3.f), Random::Range(-3.f, 3.f)};
    Vec3 h{Random::Range(0.1f, 1.f), Random::Range(0.1f, 1.f), Random::Range(0.1f, 1.f)};
    float exact = SegmentBoxDistanceSquared(p0, p1, h);
    float sampled = SampledSegmentBox(p0, p1, h);
    // Samples are points of the segment, so their minimum can undercut the true one only by
    // rounding.
    ASSERT_LE(exact, sampled + 1e-5f) << i;
    // Segments are at most about 10.4 long, so samples lie about 5e-4 apart, well within this
    // tolerance.
    ASSERT_NEAR(std::sqrt(exact), std::sqrt(sampled), 2e-3f) << i;
  }
}

TEST(ShapeGeometry, SegmentDistancesOfParallelAndCrossingSegments) {
  EXPECT_NEAR(SegmentSegmentDistanceSquared({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}), 1.f, 1e-6f);
  EXPECT_NEAR(SegmentSegmentDistanceSquared({-1, 0, 0}, {1, 0, 0}, {0, -1, 2}, {0, 1, 2}), 4.f, 1e-6f);
  EXPECT_NEAR(SegmentSegmentDistanceSquared({0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {3, 0, 0}), 9.f, 1e-6f);
  // The projection x = 2 is clamped to the end at 1, giving 1 + 1 = 2.
  EXPECT_NEAR(PointSegmentDistanceSquared({2, 1, 0}, {0, 0, 0}, {1, 0, 0}), 2.f, 1e-6f);
}

TEST(ShapeGeometry, ClosestPointAndBounds) {
  // The quarter turn about y swaps the x and z half extents.
  WorldShape box = WorldShape::Box({0, 0, 0}, {1, 2, 3}, Quat::Euler(0, 90, 0));
  Vec3 ext = box.AabbExtents();
  EXPECT_NEAR(ext.x, 3, 1e-5f);
  EXPECT_NEAR(ext.y, 2, 1e-5f);
  EXPECT_NEAR(ext.z, 1, 1e-5f);
  Vec3 p = box.ClosestPoint({10, 0, 0});
  EXPECT_NEAR(p.x, 3, 1e-5f);
  EXPECT_EQ(box.ClosestPoint({0.5f, 0.5f, 0.5f}), (Vec3{0.5f, 0.5f, 0.5f}));  // inside: itself

  // Half segment is 3 / 2 - 0.5 = 1; adding the radius reaches x = 1.5.
  WorldShape capsule = WorldShape::Capsule({0, 0, 0}, 0.5f, 3, 0);
  EXPECT_NEAR(capsule.AabbExtents().x, 1.5f, 1e-6f);
  EXPECT_NEAR(capsule.AabbExtents().y, 0.5f, 1e-6f);
  Vec3 c = capsule.ClosestPoint({5, 0, 0});
  EXPECT_NEAR(c.x, 1.5f, 1e-6f);
  // Shorter than its two caps: a sphere.
  EXPECT_EQ(WorldShape::Capsule({}, 1, 1, 1).halfSegment, 0.f);
}

}  // namespace
}  // namespace engine
