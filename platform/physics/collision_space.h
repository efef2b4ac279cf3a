// The collision world behind the colliders: shapes placed in world space on layers 0..31,
// a 32 x 32 contact matrix, trigger contact pairs per step, and the queries (overlap box and
// sphere, box sweep, ray). It knows nothing of scene objects; each shape carries an opaque
// owner pointer. Padded boxes, listed per layer, find the candidates (Bullet's dynamic
// bounding-box trees take over where layers are crowded); the touch tests, the sweep's time of
// contact and the ray's hit are exact maths (shape_geometry.h), so collision margins never
// inflate shapes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/quaternion.h"
#include "platform/core/vector.h"
#include "platform/physics/shape_geometry.h"

namespace engine {

using ShapeId = uint32_t;
inline constexpr ShapeId kNoShape = 0xffffffffu;

// Size of a shape in world units (scale already applied).
struct ShapeSize {
  ShapeType type = ShapeType::Box;
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                 // sphere, capsule
  float height = 2;                    // capsule, caps included
  int axis = 1;                        // capsule: 0 x, 1 y, 2 z of the shape's rotation

  static ShapeSize Box(Vec3 halfExtents) { return {ShapeType::Box, halfExtents, 0, 0, 1}; }
  static ShapeSize Sphere(float radius) { return {ShapeType::Sphere, {}, radius, 0, 1}; }
  static ShapeSize Capsule(float radius, float height, int axis = 1) {
    return {ShapeType::Capsule, {}, radius, height, axis};
  }
  bool operator==(const ShapeSize&) const = default;
};

// The world shape of `size` standing at `position` turned by `rotation`.
WorldShape PlaceShape(const ShapeSize& size, Vec3 position, Quat rotation);

struct SpaceSweepHit {
  ShapeId shape = kNoShape;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

struct SpaceRayHit {
  ShapeId shape = kNoShape;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

// A pair of touching shapes; `a` is the one added first.
struct ContactPair {
  ShapeId a = kNoShape, b = kNoShape;
  bool begin = false;  // the first step of this contact
};

// Counts of the last contact step, for profiles and benchmarks.
struct ContactStepStats {
  int moved = 0;           // bounds pushed to the broad phase since the step before (shapes that left their padded box)
  int candidatePairs = 0;  // broad-phase pairs whose boxes still meet (tested exactly unless neither shape moved)
  int touchingPairs = 0;
};

class CollisionSpace {
 public:
  // Shapes this close count as touching; absorbs float rounding at exact contact.
  static constexpr float kTouchTolerance = 1e-4f;
  // Coordinates and sizes beyond this are treated like non-finite values.
  static constexpr float kMaxCoordinate = 1e6f;
  // A query whose layers hold at most this many shapes scans them instead of walking the
  // broad phase's tree (same answers; cheaper for a layer or two of the battlefield).
  static constexpr size_t kScanLimit = 1024;

  CollisionSpace();
  ~CollisionSpace();
  CollisionSpace(const CollisionSpace&) = delete;
  CollisionSpace& operator=(const CollisionSpace&) = delete;

  // --- shapes. A shape is enabled when added. Setters return false when the values are
  // not finite (or absurdly large): the shape then takes part in nothing until valid values
  // arrive; the caller says so in the log, since only it knows which object is at fault.
  ShapeId Add(const ShapeSize& size, Vec3 position, Quat rotation, int layer, bool trigger, void* owner);
  void Remove(ShapeId id);
  bool SetPose(ShapeId id, Vec3 position, Quat rotation);
  // SetPose for a rotation of unit length, as a scene object's local one always is (the
  // scene normalises what it is given): it is not checked again.
  bool SetPoseUnitRotation(ShapeId id, Vec3 position, Quat rotation);
  // SetPose keeping the rotation last given.
  bool SetPosition(ShapeId id, Vec3 position);
  bool SetSize(ShapeId id, const ShapeSize& size);
  void SetLayer(ShapeId id, int layer);
  void SetTrigger(ShapeId id, bool trigger);
  void SetEnabled(ShapeId id, bool enabled);  // disabling ends its contacts at once
  // Shapes of one nonzero group never touch each other (the colliders of one body).
  void SetGroup(ShapeId id, uint32_t group);

  bool IsAlive(ShapeId id) const;
  bool IsEnabled(ShapeId id) const;  // enabled and with valid values
  void* Owner(ShapeId id) const;
  int Layer(ShapeId id) const;
  bool IsTrigger(ShapeId id) const;
  const WorldShape& Shape(ShapeId id) const;
  size_t Count() const;  // live shapes

  // --- contact matrix (symmetric; default: every layer touches every layer)
  void SetLayerCollision(int a, int b, bool collide);
  bool LayerCollision(int a, int b) const;
  uint32_t LayerCollisionMask(int layer) const;

  // --- contacts. Finds every touching pair allowed by the matrix in which at least one
  // shape is a trigger, sorted by the order the shapes were added.
  const std::vector<ContactPair>& StepContacts();
  const std::vector<ContactPair>& Contacts() const;
  // For a pair of Contacts(): the contact is still on, i.e. neither shape has been disabled,
  // removed, made invalid or moved to another layer since the step.
  bool IsTouching(ShapeId a, ShapeId b) const;
  const ContactStepStats& LastStepStats() const;

  // --- queries; `mask` has bit n set for layer n. Results are ordered by the order the
  // shapes were added (overlaps) or by distance (sweeps); none allocates once warmed up.
  int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t mask, std::span<ShapeId> out);
  int OverlapSphere(Vec3 center, float radius, uint32_t mask, std::span<ShapeId> out);
  int Overlap(const WorldShape& shape, uint32_t mask, std::span<ShapeId> out);
  // Every shape the box meets moving `distance` along `direction`, each once, nearest
  // first; shapes touching the box at the start come first with distance 0.
  int BoxSweep(Vec3 center, Vec3 halfExtents, Quat rotation, Vec3 direction, float distance, uint32_t mask,
               std::span<SpaceSweepHit> out);
  // The same answer from Bullet's own convex sweep (several times slower): the reference the
  // exact sweep is checked against.
  int BoxSweepReference(Vec3 center, Vec3 halfExtents, Quat rotation, Vec3 direction, float distance, uint32_t mask,
                        std::span<SpaceSweepHit> out);
  // The nearest shape hit by the ray within `maxDistance`. A ray starting inside a shape
  // does not hit that shape.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, SpaceRayHit& hit);
  // The same from Bullet's ray test (GJK convex cast per shape): the reference for tests.
  bool RaycastReference(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, SpaceRayHit& hit);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
