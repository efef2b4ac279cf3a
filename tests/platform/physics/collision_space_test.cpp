#include "platform/physics/collision_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace engine {
namespace {

constexpr uint32_t kAll = 0xffffffffu;

struct Placed {
  ShapeSize size;
  Vec3 position;
  Quat rotation = Quat::Identity();
};

// ---------------------------------------------------------------- overlap queries

struct OverlapCase {
  const char* name;
  bool sphereQuery;  // else a box of half extent 0.5 at the origin
  Quat queryRotation;
  Placed target;
  bool expected;
};

const Quat kYaw45 = Quat::Euler(0, 45, 0);

const OverlapCase kOverlapCases[] = {
    {"box touches box face", false, {}, {ShapeSize::Box({0.5f, 0.5f, 0.5f}), {1.0f, 0, 0}}, true},
    {"box just apart from box", false, {}, {ShapeSize::Box({0.5f, 0.5f, 0.5f}), {1.005f, 0, 0}}, false},
    {"box 0.55 from box is not found", false, {}, {ShapeSize::Box({0.5f, 0.5f, 0.5f}), {1.55f, 0, 0}}, false},
    {"box 0.55 from sphere is not found", false, {}, {ShapeSize::Sphere(0.1f), {1.15f, 0, 0}}, false},
    {"box touches sphere", false, {}, {ShapeSize::Sphere(0.5f), {1.0f, 0, 0}}, true},
    {"box just apart from sphere", false, {}, {ShapeSize::Sphere(0.5f), {1.005f, 0, 0}}, false},
    // The corner of the box overlapped by 0.005: a rounded (margin) box would miss it.
    {"sphere overlapping a box corner slightly", false, {},
     {ShapeSize::Sphere(0.1f), Vec3{0.5f, 0.5f, 0.5f} + Vec3::One() * ((0.1f - 0.005f) / std::sqrt(3.f))}, true},
    {"sphere near a box edge but apart", false, {}, {ShapeSize::Sphere(0.1f), {0.6f, 0.6f, 0}}, false},
    {"rotated box reaches with its corner", false, kYaw45, {ShapeSize::Sphere(0.1f), {0.80f, 0, 0}}, true},
    {"rotated box corner just short", false, kYaw45, {ShapeSize::Sphere(0.1f), {0.81f, 0, 0}}, false},
    {"rotated target box touches", false, {}, {ShapeSize::Box({0.5f, 0.5f, 0.5f}), {1.2071f, 0, 0}, kYaw45}, true},
    {"rotated target box just apart", false, {}, {ShapeSize::Box({0.5f, 0.5f, 0.5f}), {1.215f, 0, 0}, kYaw45}, false},
    {"upright capsule touches side", false, {}, {ShapeSize::Capsule(0.3f, 2), {0.8f, 0, 0}}, true},
    {"upright capsule just apart", false, {}, {ShapeSize::Capsule(0.3f, 2), {0.81f, 0, 0}}, false},
    {"capsule cap touches top", false, {}, {ShapeSize::Capsule(0.3f, 2), {0, 1.5f, 0}}, true},
    {"capsule cap above top", false, {}, {ShapeSize::Capsule(0.3f, 2), {0, 1.51f, 0}}, false},
    {"lying capsule (x axis) touches", false, {}, {ShapeSize::Capsule(0.3f, 2, 0), {1.5f, 0, 0}}, true},
    {"lying capsule (x axis) just apart", false, {}, {ShapeSize::Capsule(0.3f, 2, 0), {1.51f, 0, 0}}, false},
    {"capsule crossing the box diagonally", false, {}, {ShapeSize::Capsule(0.1f, 6), {0, 0, 0}, Quat::Euler(0, 0, 60)}, true},
    {"small box inside big box", false, {}, {ShapeSize::Box({0.1f, 0.1f, 0.1f}), {0.1f, 0.1f, 0}}, true},
    {"big box around the query", false, {}, {ShapeSize::Box({5, 5, 5}), {1, 0, 0}}, true},
    // A volume that starts with no length (head and tail at one point) is a flat plate.
    {"flat box touches", false, {}, {ShapeSize::Box({0, 1, 1}), {0.5f, 0, 0}}, true},
    {"flat box just apart", false, {}, {ShapeSize::Box({0, 1, 1}), {0.505f, 0, 0}}, false},
    {"flat box through a sphere", true, {}, {ShapeSize::Box({0, 1, 1}), {0.3f, 0, 0}}, true},
    {"sphere touches sphere", true, {}, {ShapeSize::Sphere(0.5f), {1.0f, 0, 0}}, true},
    {"sphere just apart from sphere", true, {}, {ShapeSize::Sphere(0.5f), {1.005f, 0, 0}}, false},
    {"sphere touches capsule side", true, {}, {ShapeSize::Capsule(0.5f, 3, 2), {1.0f, 0, 1}}, true},
    {"sphere apart from capsule end", true, {}, {ShapeSize::Capsule(0.5f, 3, 2), {0, 0, 2.01f}}, false},
    {"sphere touches box face", true, {}, {ShapeSize::Box({0.5f, 0.5f, 0.5f}), {0, -1.0f, 0}}, true},
    {"sphere just apart from box corner", true, {},
     {ShapeSize::Box({0.5f, 0.5f, 0.5f}), Vec3::One() * (0.5f + 0.505f / std::sqrt(3.f))}, false},
};

TEST(CollisionSpaceOverlap, TableOfShapes) {
  for (const OverlapCase& c : kOverlapCases) {
    CollisionSpace space;
    space.Add(c.target.size, c.target.position, c.target.rotation, 0, false, nullptr);
    std::array<ShapeId, 4> out{};
    int n = c.sphereQuery ? space.OverlapSphere({0, 0, 0}, 0.5f, kAll, out)
                          : space.OverlapBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, c.queryRotation, kAll, out);
    EXPECT_EQ(n == 1, c.expected) << c.name;
  }
}

TEST(CollisionSpaceOverlap, MaskFiltersByLayer) {
  CollisionSpace space;
  ShapeId a = space.Add(ShapeSize::Sphere(0.5f), {0, 0, 0}, {}, 16, true, nullptr);
  ShapeId b = space.Add(ShapeSize::Sphere(0.5f), {0.2f, 0, 0}, {}, 24, true, nullptr);
  std::array<ShapeId, 4> out{};
  ASSERT_EQ(space.OverlapSphere({0, 0, 0}, 1, 1u << 16, out), 1);
  EXPECT_EQ(out[0], a);
  ASSERT_EQ(space.OverlapSphere({0, 0, 0}, 1, 1u << 24, out), 1);
  EXPECT_EQ(out[0], b);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 1, (1u << 16) | (1u << 24), out), 2);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 1, 1u << 8, out), 0);
  // A layer change is seen by the next query.
  space.SetLayer(a, 8);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 1, 1u << 8, out), 1);
}

TEST(CollisionSpaceOverlap, BufferCapKeepsTheFirstAdded) {
  CollisionSpace space;
  std::vector<ShapeId> ids;
  for (int i = 0; i < 300; ++i)
    ids.push_back(space.Add(ShapeSize::Box({0.05f, 0.05f, 0.05f}), {float(i % 30) * 0.2f - 3, 0, float(i / 30) * 0.2f - 1},
                            {}, 9, true, nullptr));
  std::vector<ShapeId> out(256);
  EXPECT_EQ(space.OverlapBox({0, 0, 0}, {4, 1, 4}, {}, kAll, out), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], ids[i]);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 10, kAll, std::span<ShapeId>(out.data(), 3)), 3);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 10, kAll, std::span<ShapeId>()), 0);
}

TEST(CollisionSpaceOverlap, DisabledAndMovedShapes) {
  CollisionSpace space;
  ShapeId a = space.Add(ShapeSize::Sphere(0.5f), {0, 0, 0}, {}, 0, false, nullptr);
  std::array<ShapeId, 2> out{};
  space.SetEnabled(a, false);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 1, kAll, out), 0);
  space.SetEnabled(a, true);
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 1, kAll, out), 1);
  space.SetPose(a, {20, 0, 0}, {});
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 1, kAll, out), 0);
  EXPECT_EQ(space.OverlapSphere({20, 0, 0}, 1, kAll, out), 1);
  space.SetSize(a, ShapeSize::Sphere(0.1f));
  EXPECT_EQ(space.OverlapSphere({21.2f, 0, 0}, 1, kAll, out), 0);
  space.Remove(a);
  EXPECT_EQ(space.OverlapSphere({20, 0, 0}, 1, kAll, out), 0);
  EXPECT_EQ(space.Count(), 0u);
}

// ---------------------------------------------------------------- box sweep

TEST(CollisionSpaceSweep, EveryColliderAlongThePathOnceNearestFirst) {
  CollisionSpace space;
  ShapeId far = space.Add(ShapeSize::Sphere(0.25f), {9, 0, 0}, {}, 24, true, nullptr);
  ShapeId near = space.Add(ShapeSize::Capsule(0.25f, 1.5f), {3, 0, 1}, {}, 24, true, nullptr);
  ShapeId middle = space.Add(ShapeSize::Box({0.25f, 0.25f, 0.25f}), {6, 0, -2}, {}, 24, true, nullptr);
  ShapeId start = space.Add(ShapeSize::Sphere(0.25f), {0.2f, 0, 0}, {}, 24, true, nullptr);
  ShapeId atEnd = space.Add(ShapeSize::Sphere(0.25f), {10.75f, 0, 0}, {}, 24, true, nullptr);
  space.Add(ShapeSize::Sphere(0.25f), {12, 0, 0}, {}, 24, true, nullptr);        // beyond the end
  space.Add(ShapeSize::Sphere(0.25f), {5, 0, 3}, {}, 24, true, nullptr);         // beside the path
  space.Add(ShapeSize::Sphere(0.25f), {4, 0, 0}, {}, 16, true, nullptr);         // other layer

  std::array<SpaceSweepHit, 16> hits{};
  int n = space.BoxSweep({0, 0, 0}, {0.5f, 0.5f, 2.5f}, {}, {1, 0, 0}, 10, 1u << 24, hits);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(hits[0].shape, start);
  EXPECT_EQ(hits[0].distance, 0.f);
  EXPECT_EQ(hits[1].shape, near);
  EXPECT_NEAR(hits[1].distance, 2.25f, 1e-3f);
  EXPECT_NEAR(hits[1].point.x, 2.75f, 1e-2f);
  EXPECT_NEAR(hits[1].normal.x, -1, 1e-2f);
  EXPECT_EQ(hits[2].shape, middle);
  EXPECT_NEAR(hits[2].distance, 5.25f, 1e-3f);
  EXPECT_EQ(hits[3].shape, far);
  EXPECT_NEAR(hits[3].distance, 8.25f, 1e-3f);
  EXPECT_EQ(hits[4].shape, atEnd);
  EXPECT_NEAR(hits[4].distance, 10, 1e-3f);

  // The caller's buffer caps the answer; the nearest are kept.
  EXPECT_EQ(space.BoxSweep({0, 0, 0}, {0.5f, 0.5f, 2.5f}, {}, {1, 0, 0}, 10, 1u << 24, std::span(hits.data(), 2)), 2);
  EXPECT_EQ(hits[1].shape, near);
}

TEST(CollisionSpaceSweep, RotatedBoxAndDegenerateMotion) {
  CollisionSpace space;
  ShapeId side = space.Add(ShapeSize::Sphere(0.25f), {3, 0, 2}, {}, 0, false, nullptr);
  std::array<SpaceSweepHit, 4> hits{};
  // Long along x unrotated: misses the sphere at z = 2; turned 90 degrees it reaches z = 2.5.
  EXPECT_EQ(space.BoxSweep({0, 0, 0}, {2.5f, 0.5f, 0.5f}, {}, {1, 0, 0}, 0.2f, kAll, hits), 0);
  ASSERT_EQ(space.BoxSweep({-3, 0, 0}, {2.5f, 0.5f, 0.5f}, Quat::Euler(0, 90, 0), {1, 0, 0}, 10, kAll, hits), 1);
  EXPECT_EQ(hits[0].shape, side);
  EXPECT_NEAR(hits[0].distance, 5.25f, 1e-3f);
  // No direction or no distance: only what touches the box where it stands.
  EXPECT_EQ(space.BoxSweep({3, 0, 2}, {0.5f, 0.5f, 0.5f}, {}, {0, 0, 0}, 10, kAll, hits), 1);
  EXPECT_EQ(space.BoxSweep({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {}, {1, 0, 0}, -5, kAll, hits), 0);
  EXPECT_EQ(space.BoxSweep({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {}, {1, 0, 0}, NAN, kAll, hits), 0);
}

// Random scenes and sweeps. Every reported distance is the first contact by the exact touch
// test (touching there, apart just before), and the shapes found are those Bullet's own
// convex cast finds, at about the same distance: Bullet stops within its tolerance, a few
// thousandths late or early.
TEST(CollisionSpaceSweep, FirstContactIsExactAndAgreesWithBullet) {
  RandomStateGuard guard;
  Random::InitState(2024);
  CollisionSpace space;
  auto randomRotation = [] {
    float x = Random::Range(0.f, 360.f), y = Random::Range(0.f, 360.f), z = Random::Range(0.f, 360.f);
    return Quat::Euler(x, y, z);
  };
  for (int i = 0; i < 150; ++i) {
    Vec3 p;
    p.x = Random::Range(-10.f, 10.f);
    p.y = Random::Range(-2.f, 2.f);
    p.z = Random::Range(-4.f, 4.f);
    int kind = Random::Range(0, 3);
    ShapeSize size;
    if (kind == 0) {
      size = ShapeSize::Sphere(Random::Range(0.1f, 0.5f));
    } else if (kind == 1) {
      float r = Random::Range(0.1f, 0.4f), h = Random::Range(0.5f, 2.f);
      size = ShapeSize::Capsule(r, h, Random::Range(0, 3));
    } else {
      Vec3 he;
      he.x = Random::Range(0.05f, 0.6f);
      he.y = Random::Range(0.05f, 0.6f);
      he.z = Random::Range(0.05f, 0.6f);
      size = ShapeSize::Box(he);
    }
    space.Add(size, p, randomRotation(), 0, true, nullptr);
  }
  std::array<SpaceSweepHit, 256> exact{}, reference{};
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    Vec3 c, he, dir;
    c.x = Random::Range(-12.f, 12.f);
    c.y = Random::Range(-2.f, 2.f);
    c.z = Random::Range(-4.f, 4.f);
    he.x = Random::Range(0.1f, 0.8f);
    he.y = Random::Range(0.1f, 0.8f);
    he.z = Random::Range(0.1f, 2.5f);
    dir.x = Random::Range(-1.f, 1.f);
    dir.y = Random::Range(-0.3f, 0.3f);
    dir.z = Random::Range(-1.f, 1.f);
    Quat rot = randomRotation();
    float length = Random::Range(0.f, 12.f);
    int n = space.BoxSweep(c, he, rot, dir, length, kAll, exact);
    int r = space.BoxSweepReference(c, he, rot, dir, length, kAll, reference);
    for (int k = 0; k < n; ++k) {
      const SpaceSweepHit& h = exact[size_t(k)];
      auto touchesAt = [&](float d) {
        return ShapesTouch(WorldShape::Box(c + dir.Normalized() * d, he, rot), space.Shape(h.shape),
                           CollisionSpace::kTouchTolerance * 1.01f);
      };
      EXPECT_TRUE(touchesAt(h.distance)) << "sweep " << i;
      if (h.distance > 1e-3f) {
        EXPECT_FALSE(touchesAt(h.distance - 1e-3f)) << "sweep " << i;
      }
      if (k > 0) {
        EXPECT_LE(exact[size_t(k - 1)].distance, h.distance);
      }
    }
    for (int k = 0; k < r; ++k) {
      const SpaceSweepHit& ref = reference[size_t(k)];
      auto it = std::find_if(exact.begin(), exact.begin() + n, [&](const SpaceSweepHit& h) { return h.shape == ref.shape; });
      if (it == exact.begin() + n) {
        ADD_FAILURE() << "sweep " << i << " misses shape " << ref.shape << " at " << ref.distance;
        continue;
      }
      ++compared;
      EXPECT_NEAR(it->distance, ref.distance, 0.02f) << "sweep " << i;
    }
    for (int k = 0; k < n; ++k) {
      bool known = std::any_of(reference.begin(), reference.begin() + r,
                               [&](const SpaceSweepHit& h) { return h.shape == exact[size_t(k)].shape; });
      if (known) continue;
      // Bullet leaves out a touch at the very end of the path, and grazes.
      const WorldShape& target = space.Shape(exact[size_t(k)].shape);
      bool deep = false;
      for (int step = 0; step <= 400 && !deep; ++step)
        deep = ShapesTouch(WorldShape::Box(c + dir.Normalized() * (length * float(step) / 400), he, rot), target, -5e-3f);
      EXPECT_TRUE(!deep || std::fabs(exact[size_t(k)].distance - length) < 0.02f) << "sweep " << i << " extra shape";
    }
  }
  EXPECT_GT(compared, 300);
}

// ---------------------------------------------------------------- rays

struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  int expectedTarget;  // index into the scene below, -1 for no hit
  float distance;
  Vec3 normal;
};

TEST(CollisionSpaceRay, TableOfRays) {
  CollisionSpace space;
  // Added far first, so a nearest-first answer cannot come from the order of addition.
  std::vector<ShapeId> scene = {
      space.Add(ShapeSize::Sphere(0.5f), {8, 0, 0}, {}, 18, false, nullptr),                        // 0
      space.Add(ShapeSize::Sphere(0.5f), {5, 0, 0}, {}, 18, false, nullptr),                        // 1
      space.Add(ShapeSize::Box({0.5f, 0.5f, 0.5f}), {0, 0, 6}, kYaw45, 26, false, nullptr),         // 2
      space.Add(ShapeSize::Capsule(0.25f, 2), {0, 3, -4}, {}, 8, false, nullptr),                    // 3
      space.Add(ShapeSize::Box({0.5f, 0.5f, 0.5f}), {-5, 0, 0}, {}, 8, true, nullptr),              // 4
  };
  const float kDiagonal = 6 - std::sqrt(0.5f);
  const RayCase cases[] = {
      {"nearest of two on the ray", {0, 0, 0}, {1, 0, 0}, 20, 1, 4.5f, {-1, 0, 0}},
      {"stops short of the first", {0, 0, 0}, {1, 0, 0}, 4.4f, -1, 0, {}},
      {"hit exactly at the maximum distance", {0, 0, 0}, {1, 0, 0}, 4.5f, 1, 4.5f, {-1, 0, 0}},
      {"unnormalised direction", {0, 0, 0}, {3, 0, 0}, 20, 1, 4.5f, {-1, 0, 0}},
      {"starting inside a sphere passes out of it", {5, 0, 0}, {1, 0, 0}, 20, 0, 2.5f, {-1, 0, 0}},
      {"rotated box edge", {0, 0, 0}, {0, 0, 1}, 20, 2, kDiagonal, {}},
      {"capsule from above", {0, 10, -4}, {0, -1, 0}, 20, 3, 6.0f, {0, 1, 0}},
      {"trigger boxes are hit too", {0, 0, 0}, {-1, 0, 0}, 20, 4, 4.5f, {1, 0, 0}},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 20, -1, 0, {}},
      {"infinite reach", {0, 0, 0}, {1, 0, 0}, INFINITY, 1, 4.5f, {-1, 0, 0}},
  };
  for (const RayCase& c : cases) {
    SpaceRayHit hit;
    bool got = space.Raycast(c.origin, c.direction, c.maxDistance, kAll, hit);
    ASSERT_EQ(got, c.expectedTarget >= 0) << c.name;
    if (!got) continue;
    EXPECT_EQ(hit.shape, scene[size_t(c.expectedTarget)]) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
    Vec3 expectedPoint = c.origin + c.direction.Normalized() * c.distance;
    EXPECT_NEAR(Vec3::Distance(hit.point, expectedPoint), 0, 2e-3f) << c.name;
    if (c.normal != Vec3{}) {
      EXPECT_NEAR(Vec3::Dot(hit.normal, c.normal), 1, 1e-3f) << c.name;
    }
  }
}

// Random rays: the hit lies on the surface of the shape hit, and it is the shape Bullet's own
// ray test finds, at about the same distance.
TEST(CollisionSpaceRay, AgreesWithBulletsRayTest) {
  RandomStateGuard guard;
  Random::InitState(77);
  CollisionSpace space;
  for (int i = 0; i < 120; ++i) {
    Vec3 p;
    p.x = Random::Range(-10.f, 10.f);
    p.y = Random::Range(-2.f, 2.f);
    p.z = Random::Range(-4.f, 4.f);
    float yaw = Random::Range(0.f, 360.f), roll = Random::Range(0.f, 360.f);
    int kind = i % 3;
    ShapeSize size = kind == 0 ? ShapeSize::Sphere(0.4f)
                     : kind == 1 ? ShapeSize::Capsule(0.3f, 1.5f, i % 2 == 0 ? 1 : 0)
                                 : ShapeSize::Box({0.5f, 0.2f, 0.3f});
    space.Add(size, p, Quat::Euler(0, yaw, roll), i % 4, false, nullptr);
  }
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    Vec3 o, d;
    o.x = Random::Range(-12.f, 12.f);
    o.y = Random::Range(-3.f, 3.f);
    o.z = Random::Range(-5.f, 5.f);
    d.x = Random::Range(-1.f, 1.f);
    d.y = Random::Range(-1.f, 1.f);
    d.z = Random::Range(-1.f, 1.f);
    float length = Random::Range(1.f, 20.f);
    uint32_t mask = i % 5 == 0 ? 0b0101u : kAll;
    SpaceRayHit exact, reference;
    bool got = space.Raycast(o, d, length, mask, exact);
    bool ref = space.RaycastReference(o, d, length, mask, reference);
    // Bullet's GJK cast answers 0 for a ray starting inside a sphere; a ray from inside
    // does not hit that shape here.
    if (ref && reference.distance < 1e-3f && ShapesTouch(WorldShape::Sphere(o, 0), space.Shape(reference.shape), 0))
      continue;
    ASSERT_EQ(got, ref) << "ray " << i;
    if (!got) continue;
    ++hits;
    EXPECT_EQ(exact.shape, reference.shape) << "ray " << i;
    EXPECT_NEAR(exact.distance, reference.distance, 0.01f) << "ray " << i;
    EXPECT_TRUE(ShapesTouch(WorldShape::Sphere(exact.point, 0), space.Shape(exact.shape), 1e-4f)) << "ray " << i;
    EXPECT_FALSE(ShapesTouch(WorldShape::Sphere(exact.point - d.Normalized() * 1e-3f, 0), space.Shape(exact.shape), 0))
        << "ray " << i;
  }
  EXPECT_GT(hits, 50);
}

TEST(CollisionSpaceRay, MaskSkipsNearerShapes) {
  CollisionSpace space;
  space.Add(ShapeSize::Sphere(0.5f), {3, 0, 0}, {}, 16, false, nullptr);
  ShapeId castle = space.Add(ShapeSize::Box({1, 1, 1}), {6, 0, 0}, {}, 18, false, nullptr);
  SpaceRayHit hit;
  ASSERT_TRUE(space.Raycast({0, 0, 0}, {1, 0, 0}, 10, 1u << 18, hit));
  EXPECT_EQ(hit.shape, castle);
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
  // A mask without bit 0 and a shape on a high layer: the filter group trap.
  EXPECT_FALSE(space.Raycast({0, 0, 0}, {1, 0, 0}, 10, 1u << 8, hit));
}

// ---------------------------------------------------------------- queries through churn

// What a query must answer, from a check of every shape the test knows, in order of addition.
struct QueryModel {
  struct Known {
    ShapeId id;
    int order;
  };
  std::vector<Known> shapes;  // in order of addition
  int added = 0;

  std::vector<ShapeId> Overlapping(const CollisionSpace& space, const WorldShape& query, uint32_t mask) const {
    std::vector<ShapeId> found;
    for (const Known& k : shapes)
      if (space.IsEnabled(k.id) && ((mask >> space.Layer(k.id)) & 1u) &&
          ShapesTouch(query, space.Shape(k.id), CollisionSpace::kTouchTolerance))
        found.push_back(k.id);
    return found;
  }

  // Directions as given to the query, which makes them unit length itself.
  bool Nearest(const CollisionSpace& space, Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
               SpaceRayHit& hit) const {
    hit = SpaceRayHit{};
    const Vec3 dir = direction.Normalized();
    float best = 1e30f;
    for (const Known& k : shapes) {
      float t;
      Vec3 n;
      if (!space.IsEnabled(k.id) || !((mask >> space.Layer(k.id)) & 1u)) continue;
      if (!RayShape(space.Shape(k.id), origin, dir, maxDistance + CollisionSpace::kTouchTolerance, t, n) || !(t < best))
        continue;
      best = t;
      hit = {k.id, {}, n, std::min(t, maxDistance)};
    }
    return hit.shape != kNoShape;
  }

  std::vector<std::pair<ShapeId, float>> Swept(const CollisionSpace& space, const WorldShape& box, Vec3 direction,
                                               float distance, uint32_t mask) const {
    const Vec3 dir = direction.Normalized();
    std::vector<std::pair<ShapeId, float>> hits;
    for (const Known& k : shapes) {
      if (!space.IsEnabled(k.id) || !((mask >> space.Layer(k.id)) & 1u)) continue;
      float t;
      Vec3 point, normal;
      if (ShapesTouch(box, space.Shape(k.id), CollisionSpace::kTouchTolerance))
        hits.push_back({k.id, 0.0f});
      else if (SweepBox(box, dir, distance, space.Shape(k.id), CollisionSpace::kTouchTolerance, t, point, normal))
        hits.push_back({k.id, t});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return hits;
  }
};

// A space of small layers (scanned by the queries) and one layer of more shapes than a scan
// takes (the broad phase's tree), churned between queries: shapes moved a little (inside
// their broad-phase box) and far just before a query, switched off and on, moved between
// layers, made triggers or not, resized, removed and added again (ids reused), a contact
// step now and then and changes of the contact matrix. Every overlap, ray and sweep on
// one layer, on several and on all of them gives exactly what a check of every shape gives,
// in the same order, also when the buffer cuts it short.
TEST(CollisionSpaceQueries, ScannedAndTreeQueriesMatchEveryShapeThroughChurn) {
  RandomStateGuard guard;
  Random::InitState(57);
  CollisionSpace space;
  QueryModel model;
  constexpr int kBigLayer = 9;
  auto spot = [] {
    float x = Random::Range(-8.f, 8.f);
    float y = Random::Range(-1.f, 2.f);
    float z = Random::Range(-3.f, 3.f);
    return Vec3{x, y, z};
  };
  auto add = [&](int layer) {
    int kind = Random::Range(0, 3);
    ShapeSize size = kind == 0   ? ShapeSize::Sphere(Random::Range(0.1f, 0.6f))
                     : kind == 1 ? ShapeSize::Box({Random::Range(0.05f, 1.f), 0.3f, Random::Range(0.05f, 0.6f)})
                                 : ShapeSize::Capsule(0.3f, Random::Range(0.7f, 2.f), Random::Range(0, 3));
    float yaw = Random::Range(0.f, 360.f);
    ShapeId id = space.Add(size, spot(), Quat::Euler(0, yaw, 0), layer, Random::Range(0, 2) == 0, nullptr);
    model.shapes.push_back({id, model.added++});
  };
  for (int i = 0; i < 90; ++i) add(16 + 8 * (i % 2) + (i % 3 == 0 ? 2 : 0));  // 16, 18, 24, 26
  for (size_t i = 0; i < CollisionSpace::kScanLimit + 60; ++i) add(kBigLayer);

  const uint32_t masks[] = {1u << 16, 1u << 24, (1u << 18) | (1u << 26), (1u << 16) | (1u << 18) | (1u << 24),
                            1u << kBigLayer, kAll, 0u};
  std::vector<ShapeId> out(256);
  std::vector<SpaceSweepHit> swept(256);
  int cutShort = 0;  // queries with more hits than the buffer holds
  for (int round = 0; round < 300; ++round) {
    for (int k = 0; k < 8; ++k) {
      size_t i = size_t(Random::Range(0, int(model.shapes.size())));
      ShapeId id = model.shapes[i].id;
      switch (Random::Range(0, 9)) {
        case 0: {
          int layer = space.Layer(id);
          space.Remove(id);
          model.shapes.erase(model.shapes.begin() + std::ptrdiff_t(i));
          add(layer);
          break;
        }
        case 1:
          space.SetEnabled(id, !space.IsEnabled(id));
          break;
        case 2: {
          int layers[] = {16, 18, 24, 26};
          if (space.Layer(id) != kBigLayer) space.SetLayer(id, layers[Random::Range(0, 4)]);
          break;
        }
        case 3:
          space.SetTrigger(id, !space.IsTrigger(id));
          break;
        case 4:
          space.SetSize(id, ShapeSize::Sphere(Random::Range(0.05f, 1.f)));
          break;
        case 5: {
          Vec3 nudge{Random::Range(-0.03f, 0.03f), 0, Random::Range(-0.03f, 0.03f)};
          space.SetPose(id, space.Shape(id).center + nudge, Quat::Identity());
          break;
        }
        default:
          space.SetPose(id, spot(), Quat::Euler(0, Random::Range(0.f, 360.f), 0));
      }
    }
    if (round % 7 == 0) space.StepContacts();
    if (round % 50 == 25) space.SetLayerCollision(16, 24, round % 100 != 25);
    // For a while the small layers do not meet the big one: their shapes' new pairs then come
    // from the layer lists, and the tree lags behind until a query walks it.
    if (round % 60 == 30)
      for (int l : {16, 18, 24, 26}) space.SetLayerCollision(l, kBigLayer, round % 120 != 30);

    for (uint32_t mask : masks) {
      std::string at = "round " + std::to_string(round) + ", mask " + std::to_string(mask);
      // A unit's target search (sometimes cut short by a small buffer) and a blast.
      Vec3 c = spot();
      float range = Random::Range(0.5f, 12.f);
      WorldShape box = WorldShape::Box(c, {range * 0.5f, 0.5f, range * 0.5f});
      std::vector<ShapeId> want = model.Overlapping(space, box, mask);
      size_t cap = round % 5 == 0 ? 7 : out.size();
      cutShort += want.size() > out.size();
      want.resize(std::min(want.size(), cap));
      int n = space.OverlapBox(c, box.halfExtents, Quat::Identity(), mask, std::span(out.data(), cap));
      ASSERT_EQ(std::vector<ShapeId>(out.begin(), out.begin() + n), want) << "box, " << at;

      float radius = Random::Range(0.1f, 4.f);
      want = model.Overlapping(space, WorldShape::Sphere(c, radius), mask);
      cutShort += want.size() > out.size();
      want.resize(std::min(want.size(), out.size()));
      n = space.OverlapSphere(c, radius, mask, out);
      ASSERT_EQ(std::vector<ShapeId>(out.begin(), out.begin() + n), want) << "sphere, " << at;

      // A shadow ray straight down, and one in any direction.
      Vec3 from{c.x, Random::Range(-0.5f, 6.f), c.z};
      Vec3 anyWay{Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f)};
      for (Vec3 dir : {Vec3{0, -1, 0}, anyWay}) {
        if (dir.Normalized() == Vec3{}) continue;
        float length = Random::Range(0.5f, 20.f);
        SpaceRayHit got, expected;
        bool hit = space.Raycast(from, dir, length, mask, got);
        ASSERT_EQ(hit, model.Nearest(space, from, dir, length, mask, expected)) << "ray, " << at;
        EXPECT_EQ(got.shape, expected.shape) << "ray, " << at;
        EXPECT_EQ(got.distance, expected.distance) << "ray, " << at;
        EXPECT_EQ(got.normal, expected.normal) << "ray, " << at;
      }

      Vec3 he{0.5f, 0.5f, 2.5f};
      Vec3 dir{Random::Range(-1.f, 1.f), 0, Random::Range(-1.f, 1.f)};
      float distance = Random::Range(0.f, 10.f);
      if (dir.Normalized() == Vec3{}) continue;
      auto wantSwept = model.Swept(space, WorldShape::Box(c, he), dir, distance, mask);
      n = space.BoxSweep(c, he, Quat::Identity(), dir, distance, mask, swept);
      ASSERT_EQ(size_t(n), std::min(wantSwept.size(), swept.size())) << "sweep, " << at;
      for (int j = 0; j < n; ++j) {
        EXPECT_EQ(swept[size_t(j)].shape, wantSwept[size_t(j)].first) << "sweep, " << at << ", hit " << j;
        EXPECT_EQ(swept[size_t(j)].distance, wantSwept[size_t(j)].second) << "sweep, " << at << ", hit " << j;
      }
    }
  }
  EXPECT_GT(cutShort, 10);
}

// ---------------------------------------------------------------- contacts

struct ContactLog {
  std::vector<std::string> lines;
  void Record(const CollisionSpace& space, const std::vector<ContactPair>& pairs,
              const std::vector<std::string>& names) {
    (void)space;
    for (const ContactPair& p : pairs)
      lines.push_back((p.begin ? "begin " : "stay ") + names[p.a] + "-" + names[p.b]);
  }
};

TEST(CollisionSpaceContacts, BeginOnceThenStayUntilApart) {
  CollisionSpace space;
  ShapeId unit = space.Add(ShapeSize::Capsule(0.3f, 2), {0, 0, 0}, {}, 16, true, nullptr);
  ShapeId arrow = space.Add(ShapeSize::Box({0.1f, 0.1f, 0.1f}), {2, 0, 0}, {}, 9, true, nullptr);

  EXPECT_TRUE(space.StepContacts().empty());
  space.SetPose(arrow, {0.4f, 0, 0}, {});  // touching exactly (0.3 + 0.1)
  auto pairs = space.StepContacts();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].a, unit);
  EXPECT_EQ(pairs[0].b, arrow);
  EXPECT_TRUE(pairs[0].begin);
  for (int i = 0; i < 3; ++i) {
    pairs = space.StepContacts();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_FALSE(pairs[0].begin);
  }
  space.SetPose(arrow, {0.41f, 0, 0}, {});
  EXPECT_TRUE(space.StepContacts().empty());
  space.SetPose(arrow, {0.2f, 0, 0}, {});
  pairs = space.StepContacts();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_TRUE(pairs[0].begin) << "touching again begins again";
}

// Two shapes closer than the touch tolerance touch, and queries find a shape that close,
// whatever the broad phase did with their boxes before: whether they rested (Bullet keeps
// resting boxes exact) or moved this step, or moved a whisker and back.
TEST(CollisionSpaceContacts, NearTouchesDoNotDependOnTheBoxesHistory) {
  const float gap = 0.5f * CollisionSpace::kTouchTolerance;
  struct History {
    const char* name;
    int restSteps;       // steps both rest before the second shape comes near
    bool nudgeFirst;     // the first shape moved a whisker and back just before
  };
  for (const History& h : {History{"both moved this step", 0, false}, History{"the first rested", 12, false},
                           History{"the first rested, then nudged", 12, true}}) {
    SCOPED_TRACE(h.name);
    CollisionSpace space;
    ShapeId a = space.Add(ShapeSize::Sphere(0.25f), {0, 0, 0}, {}, 0, true, nullptr);
    ShapeId b = space.Add(ShapeSize::Sphere(0.25f), {3, 0, 0}, {}, 0, true, nullptr);
    for (int i = 0; i < h.restSteps; ++i) space.StepContacts();
    if (h.nudgeFirst) {
      space.SetPose(a, {0.01f, 0, 0}, {});
      space.StepContacts();
      space.SetPose(a, {0, 0, 0}, {});
      for (int i = 0; i < 4; ++i) space.StepContacts();
    }
    space.SetPose(b, {0.5f + gap, 0, 0}, {});
    const auto& pairs = space.StepContacts();
    ASSERT_EQ(pairs.size(), 1u) << "spheres " << gap << " apart";
    EXPECT_TRUE(pairs[0].begin);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(space.StepContacts().size(), 1u) << "resting, still touching";
    // A query box whose face lies within the tolerance of the resting first sphere.
    std::array<ShapeId, 4> found{};
    const int n = space.OverlapBox({-0.25f - gap - 0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, Quat::Identity(), kAll, found);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(found[0], a);
  }
}

// A steady mover's box reaches ahead along its move, so it is given a new one only every
// few steps, and still meets what lies ahead at the step it gets there; a jump stretches no
// box: a shape placed far off and resting there has no pair with what lies beyond it.
TEST(CollisionSpaceContacts, MoversBoxesReachAheadButJumpsDoNot) {
  CollisionSpace space;
  ShapeId arrow = space.Add(ShapeSize::Sphere(0.1f), {0, 0, 0}, {}, 0, true, nullptr);
  space.Add(ShapeSize::Sphere(0.1f), {1.52f, 0, 0}, {}, 0, false, nullptr);  // met from x 1.32 on
  space.StepContacts();
  int renewals = 0, firstTouch = -1;
  for (int i = 1; i <= 30; ++i) {
    space.SetPose(arrow, {0.05f * float(i), 0, 0}, {});
    const bool touching = !space.StepContacts().empty();
    renewals += space.LastStepStats().moved;
    if (touching && firstTouch < 0) firstTouch = i;
  }
  EXPECT_EQ(firstTouch, 27);
  EXPECT_LT(renewals, 10) << "a new box at each of 30 steps";

  CollisionSpace jumps;
  ShapeId jumper = jumps.Add(ShapeSize::Sphere(0.1f), {0, 0, 0}, {}, 0, true, nullptr);
  jumps.Add(ShapeSize::Sphere(0.1f), {53, 0, 0}, {}, 0, false, nullptr);
  jumps.StepContacts();
  jumps.SetPose(jumper, {50, 0, 0}, {});
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(jumps.StepContacts().empty());
  EXPECT_EQ(jumps.LastStepStats().candidatePairs, 0);
}

// A resting shape's box is renewed where Bullet keeps resting boxes, its new pairs found at
// once: a shape that rested and then moves meets, at the step it gets there, a partner that
// rested too, one that moved in the same step, and one new to the broad phase (added in the
// same step or in the one before, when Bullet still keeps it among its moving boxes); pairs
// it left are dropped from the candidates a few steps later.
TEST(CollisionSpaceContacts, ARestingShapeThatMovesMeetsPartnersOfEveryHistory) {
  struct Partner {
    const char* name;
    bool moves;      // moves in the step the mover arrives
    int addedSteps;  // added this many steps before the mover arrives; -1: at the start
  };
  for (const Partner& partner : {Partner{"resting partner", false, -1}, Partner{"partner moved alongside", true, -1},
                                 Partner{"partner added alongside", false, 0},
                                 Partner{"partner added the step before", false, 1}}) {
    SCOPED_TRACE(partner.name);
    CollisionSpace space;
    ShapeId mover = space.Add(ShapeSize::Sphere(0.25f), {0, 0, 0}, {}, 0, true, nullptr);
    ShapeId other = kNoShape;
    auto addPartner = [&] { other = space.Add(ShapeSize::Sphere(0.25f), {4, 0, 0}, {}, 0, true, nullptr); };
    if (partner.addedSteps < 0) addPartner();
    for (int i = 0; i < 6; ++i) {
      if (partner.addedSteps == 1 && i == 5) addPartner();
      space.StepContacts();
    }
    if (partner.addedSteps == 0) addPartner();
    const float at = partner.moves ? 4.5f : 4.f;
    if (partner.moves) space.SetPose(other, {at, 0, 0}, {});
    space.SetPose(mover, {at - 0.5f, 0, 0}, {});  // touching exactly
    const auto& pairs = space.StepContacts();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE(pairs[0].begin);
    // Away again, then resting: the parted pair leaves the broad phase's candidates too.
    space.SetPose(mover, {at - 3, 0, 0}, {});
    EXPECT_TRUE(space.StepContacts().empty());
    int steps = 0;
    while (space.LastStepStats().candidatePairs > 0 && steps < 50) {
      space.StepContacts();
      ++steps;
    }
    EXPECT_EQ(space.LastStepStats().candidatePairs, 0) << "after " << steps << " steps";
  }
}

TEST(CollisionSpaceContacts, FlatVolumeGrowingOverAUnit) {
  CollisionSpace space;
  ShapeId breath = space.Add(ShapeSize::Box({0, 1, 1}), {-1, 0, 0}, {}, 9, true, nullptr);
  space.Add(ShapeSize::Capsule(0.3f, 1.6f), {0.5f, 0, 0}, {}, 16, false, nullptr);
  EXPECT_TRUE(space.StepContacts().empty());
  space.SetSize(breath, ShapeSize::Box({0.6f, 1, 1}));
  space.SetPose(breath, {-0.4f, 0, 0}, {});  // spans -1 .. 0.2: touches the capsule at 0.2
  ASSERT_EQ(space.StepContacts().size(), 1u);
  EXPECT_TRUE(space.Contacts()[0].begin);
}

TEST(CollisionSpaceContacts, DisableEndsAtOnceAndEnableBeginsAgain) {
  CollisionSpace space;
  ShapeId a = space.Add(ShapeSize::Sphere(0.5f), {0, 0, 0}, {}, 0, true, nullptr);
  space.Add(ShapeSize::Sphere(0.5f), {0.5f, 0, 0}, {}, 0, false, nullptr);
  ASSERT_EQ(space.StepContacts().size(), 1u);
  space.SetEnabled(a, false);
  EXPECT_FALSE(space.IsEnabled(a));
  EXPECT_TRUE(space.StepContacts().empty());
  space.SetEnabled(a, true);
  ASSERT_EQ(space.StepContacts().size(), 1u);
  EXPECT_TRUE(space.Contacts()[0].begin);
  // Disabled and enabled again between two steps: still a new contact.
  space.SetEnabled(a, false);
  space.SetEnabled(a, true);
  ASSERT_EQ(space.StepContacts().size(), 1u);
  EXPECT_TRUE(space.Contacts()[0].begin);
}

TEST(CollisionSpaceContacts, OnlyTriggersOnAllowedLayersOfDifferentBodies) {
  CollisionSpace space;
  space.SetLayerCollision(16, 16, false);
  std::vector<std::string> names;
  auto add = [&](const char* name, Vec3 p, int layer, bool trigger) {
    names.push_back(name);
    return space.Add(ShapeSize::Sphere(0.5f), p, {}, layer, trigger, nullptr);
  };
  add("solidA", {0, 0, 0}, 0, false);
  add("solidB", {0.5f, 0, 0}, 0, false);        // two solids: no contact
  add("p1unitA", {10, 0, 0}, 16, true);
  add("p1unitB", {10.5f, 0, 0}, 16, true);      // 16-16 forbidden by the matrix
  ShapeId enemy = add("p2unit", {10.25f, 0.5f, 0}, 24, true);
  ShapeId head = add("head", {20, 0, 0}, 24, true);
  ShapeId body = add("body", {20.5f, 0, 0}, 24, true);
  space.SetGroup(head, 7);
  space.SetGroup(body, 7);                       // one body: no contact with itself

  ContactLog log;
  log.Record(space, space.StepContacts(), names);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin p1unitA-p2unit", "begin p1unitB-p2unit"}));

  // The matrix changes at run time; allowed pairs begin at the next step.
  space.SetLayerCollision(16, 16, true);
  space.SetGroup(body, 0);
  log.lines.clear();
  log.Record(space, space.StepContacts(), names);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin p1unitA-p1unitB", "stay p1unitA-p2unit",
                                                 "stay p1unitB-p2unit", "begin head-body"}));
  space.SetLayerCollision(24, 16, false);
  log.lines.clear();
  log.Record(space, space.StepContacts(), names);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"stay p1unitA-p1unitB", "stay head-body"}));
  space.SetLayer(enemy, 16);
  log.lines.clear();
  log.Record(space, space.StepContacts(), names);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"stay p1unitA-p1unitB", "begin p1unitA-p2unit",
                                                 "begin p1unitB-p2unit", "stay head-body"}));
  EXPECT_FALSE(space.LayerCollision(16, 24));
  EXPECT_TRUE(space.LayerCollision(16, 16));
}

TEST(CollisionSpaceContacts, NonFiniteValuesLeaveTheShapeOut) {
  CollisionSpace space;
  ShapeId a = space.Add(ShapeSize::Sphere(0.5f), {0, 0, 0}, {}, 0, true, nullptr);
  space.Add(ShapeSize::Sphere(0.5f), {0.5f, 0, 0}, {}, 0, true, nullptr);
  ASSERT_EQ(space.StepContacts().size(), 1u);
  EXPECT_FALSE(space.SetPose(a, {NAN, 0, 0}, {}));
  EXPECT_FALSE(space.IsEnabled(a));
  EXPECT_TRUE(space.StepContacts().empty());
  std::array<ShapeId, 4> out{};
  EXPECT_EQ(space.OverlapSphere({0, 0, 0}, 5, kAll, out), 1);
  EXPECT_TRUE(space.SetPose(a, {0, 0, 0}, {}));
  ASSERT_EQ(space.StepContacts().size(), 1u);
  EXPECT_TRUE(space.Contacts()[0].begin);
  EXPECT_FALSE(space.SetSize(a, ShapeSize::Sphere(INFINITY)));
  EXPECT_FALSE(space.SetSize(a, ShapeSize::Box({1, 2e7f, 1})));
  EXPECT_TRUE(space.StepContacts().empty());
  SpaceRayHit hit;
  EXPECT_FALSE(space.Raycast({NAN, 0, 0}, {1, 0, 0}, 10, kAll, hit));
  EXPECT_EQ(space.OverlapBox({0, 0, 0}, {NAN, 1, 1}, {}, kAll, out), 0);
}

// A ball turned where no coordinate of its centre is zero keeps its old axes for a while
// (they change nothing there); whatever comes next must see the last rotation given.
TEST(CollisionSpaceContacts, ATurnedBallShowsItsLastRotationWhereverItMatters) {
  const Quat turn = Quat::Euler(0, 0, 90);  // a capsule's y axis along x
  const Vec3 at{3, 2, 1};
  enum Next { Read, PoseOnAZero, PositionOnAZero, GrowIntoACapsule };
  for (Next next : {Read, PoseOnAZero, PositionOnAZero, GrowIntoACapsule}) {
    SCOPED_TRACE(int(next));
    CollisionSpace space;
    ShapeId ball = space.Add(ShapeSize::Sphere(0.25f), at, Quat::Euler(0, 30, 0), 0, true, nullptr);
    space.StepContacts();  // in the broad phase: nothing brings it up to date on entering
    ASSERT_TRUE(space.SetPose(ball, at + Vec3{0.5f, 0, 0}, turn));
    Vec3 centre = at + Vec3{0.5f, 0, 0};
    if (next == PoseOnAZero) {
      ASSERT_TRUE(space.SetPose(ball, centre = {0, 2, 1}, turn));
    }
    if (next == PositionOnAZero) {
      ASSERT_TRUE(space.SetPosition(ball, centre = {3, 0, 1}));
    }
    ShapeSize size = ShapeSize::Sphere(0.25f);
    if (next == GrowIntoACapsule) {
      ASSERT_TRUE(space.SetSize(ball, size = ShapeSize::Capsule(0.25f, 3)));
    }
    WorldShape expected = PlaceShape(size, centre, {});
    expected.SetRotation(turn.Normalized());  // a ball carries the axes it was turned to
    const WorldShape& held = space.Shape(ball);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(held.axes[i].x, expected.axes[i].x);
      EXPECT_EQ(held.axes[i].y, expected.axes[i].y);
      EXPECT_EQ(held.axes[i].z, expected.axes[i].z);
    }
    if (next == GrowIntoACapsule) {
      // Lying along x, the capsule reaches a ball 1.5 beside its centre; upright it would not.
      space.Add(ShapeSize::Sphere(0.1f), centre + Vec3{1.6f, 0, 0}, {}, 0, false, nullptr);
      EXPECT_EQ(space.StepContacts().size(), 1u);
    }
  }
}

// ---------------------------------------------------------------- broad phase bookkeeping

// A shape as the test remembers it: what the space should hold.
struct ModelShape {
  ShapeId id = kNoShape;
  int order = 0;     // order of addition
  bool on = false;   // enabled
  bool ended = false;  // its contacts were ended since the last step
};

std::vector<std::string> Expected(const CollisionSpace& space, const std::vector<ModelShape>& shapes,
                                  const std::vector<std::pair<int, int>>& before, std::vector<std::pair<int, int>>& now) {
  now.clear();
  std::vector<std::string> lines;
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      const ModelShape& a = shapes[i];
      const ModelShape& b = shapes[j];
      if (!a.on || !b.on || (!space.IsTrigger(a.id) && !space.IsTrigger(b.id))) continue;
      if (!ShapesTouch(space.Shape(a.id), space.Shape(b.id), CollisionSpace::kTouchTolerance)) continue;
      std::pair<int, int> key{a.order, b.order};
      bool lasting = !a.ended && !b.ended && std::find(before.begin(), before.end(), key) != before.end();
      now.push_back(key);
      lines.push_back((lasting ? "stay " : "begin ") + std::to_string(a.order) + "-" + std::to_string(b.order));
    }
  return lines;
}

std::vector<std::string> Described(const std::vector<ContactPair>& pairs, const std::vector<ModelShape>& shapes) {
  auto orderOf = [&](ShapeId id) {
    for (const ModelShape& s : shapes)
      if (s.id == id) return s.order;
    return -1;
  };
  std::vector<std::string> lines;
  for (const ContactPair& p : pairs)
    lines.push_back((p.begin ? "begin " : "stay ") + std::to_string(orderOf(p.a)) + "-" + std::to_string(orderOf(p.b)));
  return lines;
}

// Adds, removals (ids reused), switching off and on, moves, nudges, resizes and layer changes
// in a crowded space: every step reports exactly the touching pairs a check of all pairs finds, in order
// of addition, begin exactly when the pair is new or one of its shapes was out meanwhile.
// New pairs are found from the layer lists when the layers a shape meets hold few shapes, from
// Bullet's trees when they hold many: so the churn also runs beside a far-off crowd of solid
// shapes on a layer of its own, which every shape meets, and beside one that the contact
// matrix now and then takes out of reach (every shape then enters again, its pairs found the
// other way).
enum class Crowd { None, Met, Toggled };

void ChurnContacts(Crowd crowd) {
  RandomStateGuard guard;
  Random::InitState(31);
  CollisionSpace space;
  if (crowd != Crowd::None)
    for (size_t i = 0; i < CollisionSpace::kScanLimit + 10; ++i)
      space.Add(ShapeSize::Box({0.2f, 0.2f, 0.2f}), {100.f + float(i % 40), float(i / 40), 0}, {}, 2, false, nullptr);
  std::vector<ModelShape> shapes;  // in order of addition
  int added = 0;
  auto spot = [] {
    float x = Random::Range(-3.f, 3.f);
    float y = Random::Range(-3.f, 3.f);
    float z = Random::Range(-1.f, 1.f);
    return Vec3{x, y, z};
  };
  auto add = [&] {
    int kind = Random::Range(0, 3);
    ShapeSize size = kind == 0   ? ShapeSize::Sphere(Random::Range(0.2f, 0.8f))
                     : kind == 1 ? ShapeSize::Box({0.4f, Random::Range(0.1f, 0.9f), 0.3f})
                                 : ShapeSize::Capsule(0.3f, Random::Range(0.7f, 2.f));
    bool trigger = Random::Range(0, 3) != 0;
    // Half of them appear at a shared spot and are placed afterwards, as a level load does.
    bool atSpot = Random::Range(0, 2) == 0;
    Vec3 p = spot();
    ShapeId id = space.Add(size, atSpot ? Vec3{} : p, Quat::Identity(), 0, trigger, nullptr);
    if (atSpot) space.SetPose(id, p, Quat::Euler(0, 0, Random::Range(0.f, 90.f)));
    shapes.push_back({id, added++, true, false});
  };
  for (int i = 0; i < 120; ++i) add();

  std::vector<std::pair<int, int>> before, now;
  for (int step = 0; step < 120; ++step) {
    if (crowd == Crowd::Toggled && step % 15 == 0) {
      const bool meet = step % 30 != 0;
      space.SetLayerCollision(0, 2, meet);
      space.SetLayerCollision(1, 2, meet);
    }
    for (int k = 0; k < 12; ++k) {
      size_t i = size_t(Random::Range(0, int(shapes.size())));
      ModelShape& s = shapes[i];
      switch (Random::Range(0, 8)) {
        case 0:
          space.Remove(s.id);
          shapes.erase(shapes.begin() + std::ptrdiff_t(i));
          add();
          break;
        case 1:
          s.on = !s.on;
          space.SetEnabled(s.id, s.on);
          s.ended = true;
          break;
        case 2:
          space.SetLayer(s.id, space.Layer(s.id) == 0 ? 1 : 0);
          s.ended = true;
          break;
        case 3:
          space.SetTrigger(s.id, !space.IsTrigger(s.id));
          break;
        case 4: {  // a nudge, mostly within the broad-phase box: the pairs stay, their verdicts change
          const float dx = Random::Range(-0.3f, 0.3f);
          const float dy = Random::Range(-0.3f, 0.3f);
          space.SetPosition(s.id, space.Shape(s.id).center + Vec3{dx, dy, 0});
          break;
        }
        case 5:
          space.SetSize(s.id, ShapeSize::Sphere(Random::Range(0.2f, 0.8f)));
          break;
        default:
          space.SetPose(s.id, spot(), Quat::Identity());
      }
    }
    std::vector<std::string> expected = Expected(space, shapes, before, now);
    ASSERT_EQ(Described(space.StepContacts(), shapes), expected) << "step " << step;
    before = now;
    for (ModelShape& s : shapes) s.ended = false;
  }
}

TEST(CollisionSpaceBookkeeping, ContactsMatchAllPairsThroughChurn) {
  for (Crowd crowd : {Crowd::None, Crowd::Met, Crowd::Toggled}) {
    SCOPED_TRACE(int(crowd));
    ChurnContacts(crowd);
    if (HasFatalFailure()) return;
  }
}

// Pairs barely touching or barely apart, near the origin and far out where a coordinate's
// rounding outweighs the touch tolerance: the step reports exactly the pairs the exact test
// finds touching, whatever cuts the candidates short before it.
TEST(CollisionSpaceBookkeeping, BarelyTouchingPairsMatchTheExactTestAtAnyDistanceFromTheOrigin) {
  RandomStateGuard guard;
  Random::InitState(5);
  const ShapeSize sizes[] = {ShapeSize::Sphere(0.3f), ShapeSize::Capsule(0.2f, 1.5f), ShapeSize::Box({0.4f, 0.1f, 0.7f})};
  for (float far : {0.f, 1e3f, 1e5f, 9e5f}) {
    SCOPED_TRACE(far);
    CollisionSpace space;
    std::vector<ShapeId> ids;
    for (int i = 0; i < 60; ++i) {
      const ShapeSize& size = sizes[i % 3];
      float x = far + 10.f * float(i);
      float gap = Random::Range(-2e-4f, 3e-4f);
      float yaw = Random::Range(0.f, 90.f);
      ShapeId a = space.Add(size, {x, far * 0.5f, -far}, Quat::Euler(0, yaw, 0), 0, true, nullptr);
      // The second along x at its first's reach plus the gap, so some touch and some do not.
      const float reach = space.Shape(a).AabbExtents().x + sizes[(i + 1) % 3].radius;
      ShapeId b = space.Add(sizes[(i + 1) % 3], {x + reach + gap, far * 0.5f, -far}, {}, 0, true, nullptr);
      ids.push_back(a);
      ids.push_back(b);
    }
    size_t expected = 0;
    for (size_t i = 0; i < ids.size(); ++i)
      for (size_t j = i + 1; j < ids.size(); ++j)
        if (ShapesTouch(space.Shape(ids[i]), space.Shape(ids[j]), CollisionSpace::kTouchTolerance)) ++expected;
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(space.StepContacts().size(), expected);
  }
}

// One of a pile of shapes that all touch leaves: its contacts end at once, every other goes on.
TEST(CollisionSpaceBookkeeping, RemovingOneOfAPileEndsExactlyItsContacts) {
  CollisionSpace space;
  std::vector<ShapeId> pile;
  for (int i = 0; i < 40; ++i)
    pile.push_back(space.Add(ShapeSize::Sphere(0.5f), {0.01f * float(i), 0, 0}, {}, 0, true, nullptr));
  ASSERT_EQ(space.StepContacts().size(), 40u * 39u / 2);

  ShapeId gone = pile[17];
  space.Remove(gone);
  for (ShapeId a : pile)
    for (ShapeId b : pile)
      if (a < b && a != gone && b != gone) {
        ASSERT_TRUE(space.IsTouching(a, b)) << a << "-" << b;
      }
  for (ShapeId other : pile) {
    if (other != gone) {
      EXPECT_FALSE(space.IsTouching(gone, other));
    }
  }

  // A newcomer may take the freed id: its contacts begin, the others stay.
  ShapeId newcomer = space.Add(ShapeSize::Sphere(0.5f), {0.2f, 0, 0}, {}, 0, true, nullptr);
  ASSERT_EQ(newcomer, gone);
  for (ShapeId other : pile) {
    if (other != gone) {
      EXPECT_FALSE(space.IsTouching(newcomer, other)) << "the pairs of the step were the removed shape's";
    }
  }
  const std::vector<ContactPair>& pairs = space.StepContacts();
  ASSERT_EQ(pairs.size(), 40u * 39u / 2);
  for (const ContactPair& p : pairs) EXPECT_EQ(p.begin, p.a == newcomer || p.b == newcomer);
  // Everything leaves; nothing is left behind in the broad phase.
  for (ShapeId id : pile)
    if (id != gone) space.Remove(id);
  space.Remove(newcomer);
  EXPECT_TRUE(space.StepContacts().empty());
  EXPECT_EQ(space.LastStepStats().candidatePairs, 0);
}

}  // namespace
}  // namespace engine
