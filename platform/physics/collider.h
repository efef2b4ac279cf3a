// Collider components: a box, sphere or capsule in the local space of their scene object,
// taking part in trigger contacts and physics queries on the object's layer. A collider of
// an inactive object, or a disabled one, takes part in nothing.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/core/vector.h"
#include "platform/physics/collision_space.h"
#include "platform/scene/behaviour.h"

namespace engine {

class PhysicsWorld;

// An axis-aligned box in world space.
struct Bounds {
  Vec3 center;
  Vec3 extents;  // half the size
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2; }
  bool Contains(Vec3 p) const {
    Vec3 d = p - center;
    return std::fabs(d.x) <= extents.x && std::fabs(d.y) <= extents.y && std::fabs(d.z) <= extents.z;
  }
};

class Collider : public Behaviour {
 public:
  ~Collider() override;

  // Offset of the shape's centre from the object's origin, in the object's local space.
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // The collider's layer is its scene object's layer.
  int Layer() const;
  void SetLayer(int layer);
  // World-space box around the shape as the object stands now.
  engine::Bounds Bounds() const;
  virtual ShapeType Type() const = 0;
  // Size in world units with the object's scale applied (what the physics world uses).
  ShapeSize WorldSize() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  virtual ShapeSize ScaledSize(Vec3 lossyScale) const = 0;
  // A size field changed: the physics world picks it up at the next step or query.
  void MarkShapeChanged();

 private:
  friend class PhysicsWorld;
  Vec3 center_;
  bool isTrigger_ = false;

  // Kept by the PhysicsWorld.
  PhysicsWorld* physics_ = nullptr;
  ShapeId shape_ = kNoShape;
  int registeredIndex_ = -1;  // slot in the world's list of live colliders; -1 when out
  int knownIndex_ = -1;       // slot in the world's list of colliders with a shape
  bool reportedInvalid_ = false;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() = default;
  explicit BoxCollider(Vec3 size, Vec3 center = {}) : size_(size) { SetCenter(center); }
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);
  ShapeType Type() const override { return ShapeType::Box; }

 protected:
  ShapeSize ScaledSize(Vec3 lossyScale) const override;

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  SphereCollider() = default;
  explicit SphereCollider(float radius, Vec3 center = {}) : radius_(radius) { SetCenter(center); }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  ShapeType Type() const override { return ShapeType::Sphere; }

 protected:
  ShapeSize ScaledSize(Vec3 lossyScale) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  enum Direction { XAxis = 0, YAxis = 1, ZAxis = 2 };
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, int direction = YAxis, Vec3 center = {});
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  // Full height, both caps included; below 2 x radius the capsule is a sphere.
  float Height() const { return height_; }
  void SetHeight(float height);
  int GetDirection() const { return direction_; }
  void SetDirection(int direction);  // 0 x, 1 y, 2 z; anything else is refused with a warning
  ShapeType Type() const override { return ShapeType::Capsule; }

 protected:
  ShapeSize ScaledSize(Vec3 lossyScale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = YAxis;
};

}  // namespace engine
