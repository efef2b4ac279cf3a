/*
 * Connects colliders on scene objects to the physics world. Setters store local values and report
 * the change once physics_ is set; before that they only store. WorldSize hands the object's
 * scale, stripped of signs, to the subclass's ScaledSize, and Bounds places the result at the
 * object's current pose.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {
Vec3 AbsScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }
}  // namespace

Collider::~Collider() {
  // OnDisable leaves physics_ set, so a collider destroyed while disabled still reaches Forget.
  if (physics_) physics_->Forget(*this);
}

void Collider::MarkShapeChanged() {
  if (physics_) physics_->ShapeChanged(*this);
}

void Collider::SetCenter(Vec3 center) {
  center_ = center;
  MarkShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  // Without a shape there is nothing to update yet, so only the flag is kept.
  if (physics_ && shape_ != kNoShape) physics_->Space().SetTrigger(shape_, trigger);
}

int Collider::Layer() const { return Object().Layer(); }
void Collider::SetLayer(int layer) { Object().SetLayer(layer); }

ShapeSize Collider::WorldSize() const { return ScaledSize(AbsScale(Object().LossyScale())); }

engine::Bounds Collider::Bounds() const {
  const SceneObject& o = Object();
  // Reads the object's transform directly, so it does not depend on registration or on the last
  // physics step.
  WorldShape s = PlaceShape(WorldSize(), o.TransformPoint(center_), o.Rotation());
  return {s.center, s.AabbExtents()};
}

void Collider::OnEnable() {
  // If no PhysicsWorld is found, the collider stays unregistered and the next enable looks again.
  if (!physics_) physics_ = GetWorld().FindSystem<PhysicsWorld>();
  if (physics_) physics_->Register(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->Unregister(*this);
}

// ---------------------------------------------------------------- shapes

void BoxCollider::SetSize(Vec3 size) {
  size_ = size;
  MarkShapeChanged();
}

// Half extents, never negative: size (2, -4, 6) at scale (1, 1, 0.5) gives (1, 2, 1.5).
ShapeSize BoxCollider::ScaledSize(Vec3 s) const { return ShapeSize::Box(AbsScale(Vec3::Scale(size_, s)) * 0.5f); }

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  MarkShapeChanged();
}

ShapeSize SphereCollider::ScaledSize(Vec3 s) const {
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2) gives 1.5.
  return ShapeSize::Sphere(std::fabs(radius_) * std::max({s.x, s.y, s.z}));
}

CapsuleCollider::CapsuleCollider(float radius, float height, int direction, Vec3 center)
    : radius_(radius), height_(height) {
  // Going through the setter rejects a bad direction, leaving the default YAxis.
  SetDirection(direction);
  SetCenter(center);
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  MarkShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
  if (direction < 0 || direction > 2) {
    Log::Warning("Capsule direction " + std::to_string(direction) + " is not 0 (x), 1 (y) or 2 (z); it stays " +
                 std::to_string(direction_));
    return;
  }
  direction_ = direction;
  MarkShapeChanged();
}

ShapeSize CapsuleCollider::ScaledSize(Vec3 s) const {
  // The radius follows the larger of the two cross axes, the height the capsule's own axis.
  float across = direction_ == XAxis ? std::max(s.y, s.z) : (direction_ == YAxis ? std::max(s.x, s.z) : std::max(s.x, s.y));
  float along = direction_ == XAxis ? s.x : (direction_ == YAxis ? s.y : s.z);
  // A y capsule of radius 0.5 and height 2 at scale (2, 3, 1) becomes radius 1, height 6.
  return ShapeSize::Capsule(std::fabs(radius_) * across, std::fabs(height_) * along, direction_);
}

}  // namespace engine
