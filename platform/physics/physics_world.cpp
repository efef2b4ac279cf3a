#include "platform/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
#include "platform/scene/scene_object.h"

namespace engine {
namespace {

bool Finite(Vec3 v) { return v.IsFinite(); }

void SwapRemove(std::vector<Collider*>& list, int& index, int Collider::*field) {
  Collider* last = list.back();
  list[size_t(index)] = last;
  last->*field = index;
  list.pop_back();
  index = -1;
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) {
  world.AddSystem(this);
  std::vector<Collider*> found;
  for (SceneObject* root : world.RootObjects()) root->GetBehavioursInChildren<Collider>(found);
  for (Collider* c : found)
    if (c->IsActiveAndEnabled() && !c->physics_) {
      c->physics_ = this;
      Register(*c);
    }
}

PhysicsWorld::~PhysicsWorld() {
  // Colliders outlive us when the world goes after its systems: they must not call back.
  for (Collider* c : known_) {
    c->physics_ = nullptr;
    c->shape_ = kNoShape;
    c->registeredIndex_ = -1;
    c->knownIndex_ = -1;
  }
}

void PhysicsWorld::Register(Collider& c) {
  if (c.physics_ != this || c.registeredIndex_ >= 0) return;
  if (c.shape_ == kNoShape) {
    c.shape_ = space_.Add(ShapeSize::Sphere(0), {}, {}, c.Object().Layer(), c.isTrigger_, &c);
    c.knownIndex_ = int(known_.size());
    known_.push_back(&c);
  } else {
    space_.SetEnabled(c.shape_, true);
  }
  c.registeredIndex_ = int(live_.size());
  live_.push_back(&c);
  ObjectColliders& mine = CollidersOf(c.Object());
  mine.sole = ++mine.count == 1;
  mine.soleIndex = uint32_t(c.registeredIndex_);
  if (!watch_) {
    world_ = &c.Object().GetWorld();
    watch_ = std::make_unique<TransformWatch>(*world_);
  }
  watch_->Watch(c.Object());
  // The layer is pushed again too: it may have changed while the collider was out.
  pushed_.push_back(Pushed{.object = &c.Object(), .shape = c.shape_, .version = 0, .layer = -1, .shapeChanged = true});
  Sync(live_.size() - 1);
}

void PhysicsWorld::Unregister(Collider& c) {
  if (c.registeredIndex_ < 0) return;
  space_.SetEnabled(c.shape_, false);
  ObjectColliders& mine = CollidersOf(c.Object());
  --mine.count;
  mine.sole = false;  // which one is left is found again at the next move
  size_t index = size_t(c.registeredIndex_);
  pushed_[index] = pushed_.back();
  pushed_.pop_back();
  SwapRemove(live_, c.registeredIndex_, &Collider::registeredIndex_);
  if (index < live_.size()) {
    ObjectColliders& moved = CollidersOf(live_[index]->Object());
    // It was the last one, at the index live_ has now shrunk to.
    if (moved.sole && moved.soleIndex == live_.size()) moved.soleIndex = uint32_t(index);
  }
}

void PhysicsWorld::ShapeChanged(Collider& c) {
  if (c.registeredIndex_ < 0) return;
  pushed_[size_t(c.registeredIndex_)].shapeChanged = true;
  if (watch_) watch_->Queue(c.Object());
}

void PhysicsWorld::Forget(Collider& c) {
  Unregister(c);
  if (c.shape_ != kNoShape) space_.Remove(c.shape_);
  c.shape_ = kNoShape;
  if (c.knownIndex_ >= 0) SwapRemove(known_, c.knownIndex_, &Collider::knownIndex_);
  c.physics_ = nullptr;
}

void PhysicsWorld::Sync(size_t index) {
  Pushed& p = pushed_[index];
  SceneObject& o = *p.object;
  int layer = o.Layer();
  if (layer != p.layer) {
    space_.SetLayer(p.shape, layer);
    p.layer = layer;
  }
  uint32_t version = o.TransformVersion();
  if (!p.shapeChanged && version == p.version) return;
  p.version = version;
  // The colliders of one body (or of one object outside any body) never touch each other.
  // A move of the body's root changes the body of nothing below it, so this is read on
  // every push, but it costs a walk of the (short) parent chain.
  const uint32_t group = o.BodyRoot()->Handle().index + 1;
  if (!p.shapeChanged && p.placed && MoveOnly(p, version)) {
    if (group != p.group) {
      space_.SetGroup(p.shape, group);
      p.group = group;
    }
    return;
  }
  Collider& c = *live_[index];
  p.shapeChanged = false;
  bool ok = space_.SetSize(c.shape_, c.WorldSize());
  const Vec3 centre = o.TransformPoint(c.center_);
  ok = space_.SetPose(c.shape_, centre, o.Rotation()) && ok;
  space_.SetGroup(c.shape_, group);
  p.group = group;
  p.placed = false;
  if (ok) NotePlacement(c, p, version, centre);
  if (!ok && !c.reportedInvalid_) {
    Log::Warning("Collider of '" + o.Name() + "' has a non-finite or out-of-range position or size; it is left out " +
                     "of physics until that is fixed",
                 &o);
  }
  c.reportedInvalid_ = !ok;
}

// Nearly every push is a unit or a missile that moved and did not turn or grow: its root
// (the object itself, or the unit's root above the collider's object) got a new position and
// nothing else. The world point of the centre is then the same sum of the same products as
// before with the root's new position as its last term, so it is worked out from the offsets
// the last full push noted, with neither object's world caches or matrices brought up to
// date (the bits are those TransformPoint gives: NotePlacement checks its decomposition
// against it); the rotation and size are those pushed before. A collider centred on a root
// (a missile) needs no offset: whatever the root's rotation, its centre is the root's
// position, products with a zero centre adding nothing but a zero whose sign only shows
// when a coordinate of the position is zero too.
bool PhysicsWorld::MoveOnly(Pushed& p, uint32_t version) {
  SceneObject& o = *p.object;
  SceneObject* parent = o.Parent();
  const SceneObject& top = parent ? *parent : o;
  if (top.Parent() || !(top.Handle() == p.top) || !SameBits(top.LocalScale(), p.topScale)) return false;
  const Vec3 at = top.LocalPosition();
  const Quat rotation = top.LocalRotation();
  const Vec3 o3 = p.centreOffset, k = p.objectOffset;
  if (parent) {
    if (version - top.TransformVersion() != p.belowTop || !SameBits(rotation, p.topRotation)) return false;
    return space_.SetPosition(p.shape, {o3.x + (k.x + at.x), o3.y + (k.y + at.y), o3.z + (k.z + at.z)});
  }
  if (p.centred) {
    // The matrix's rotation part stays finite (a unit rotation times a scale a valid size came from).
    if (at.x == 0 || at.y == 0 || at.z == 0) return false;
    return space_.SetPoseUnitRotation(p.shape, at, rotation);
  }
  if (!SameBits(rotation, p.topRotation)) return false;
  return space_.SetPosition(p.shape, {o3.x + at.x, o3.y + at.y, o3.z + at.z});
}

// After a full push: what MoveOnly needs, kept only when the sums it will do give exactly
// the centre the object's matrices gave now.
void PhysicsWorld::NotePlacement(Collider& c, Pushed& p, uint32_t version, Vec3 centre) {
  SceneObject& o = c.Object();
  SceneObject* parent = o.Parent();
  SceneObject& top = parent ? *parent : o;
  if (top.Parent()) return;
  // MultiplyPoint3x4's sum without its last term, the translation.
  const Mat4& m = o.LocalToWorld();
  const Vec3 l = c.center_;
  const Vec3 o3{(m.At(0, 0) * l.x + m.At(0, 1) * l.y) + m.At(0, 2) * l.z,
                (m.At(1, 0) * l.x + m.At(1, 1) * l.y) + m.At(1, 2) * l.z,
                (m.At(2, 0) * l.x + m.At(2, 1) * l.y) + m.At(2, 2) * l.z};
  Vec3 k;
  const Vec3 at = top.LocalPosition();
  Vec3 sum{o3.x + at.x, o3.y + at.y, o3.z + at.z};
  if (parent) {
    // The child's translation as the scene composes it, without the root's.
    const Mat4& pm = parent->LocalToWorld();
    const Vec3 q = o.LocalPosition();
    k = {((0.0f + pm.At(0, 0) * q.x) + pm.At(0, 1) * q.y) + pm.At(0, 2) * q.z,
         ((0.0f + pm.At(1, 0) * q.x) + pm.At(1, 1) * q.y) + pm.At(1, 2) * q.z,
         ((0.0f + pm.At(2, 0) * q.x) + pm.At(2, 1) * q.y) + pm.At(2, 2) * q.z};
    sum = {o3.x + (k.x + at.x), o3.y + (k.y + at.y), o3.z + (k.z + at.z)};
  }
  if (!SameBits(sum, centre)) return;
  p.placed = true;
  p.centred = SameBits(l, Vec3{});
  p.top = top.Handle();
  p.belowTop = version - top.TransformVersion();
  p.topRotation = top.LocalRotation();
  p.topScale = top.LocalScale();
  p.centreOffset = o3;
  p.objectOffset = k;
}

void PhysicsWorld::SyncObject(SceneObject& o, ObjectColliders& mine) {
  if (mine.sole) {
    Sync(mine.soleIndex);
    return;
  }
  if (mine.count == 0) return;
  // Several colliders (or one not yet known): in the order of the object's behaviours.
  Collider* last = nullptr;
  int found = 0;
  for (const auto& b : o.Behaviours()) {
    if (!b->IsCollider()) continue;
    auto* c = static_cast<Collider*>(b.get());
    if (c->physics_ != this || c->registeredIndex_ < 0) continue;
    Sync(size_t(c->registeredIndex_));
    last = c;
    ++found;
  }
  if (found == 1 && mine.count == 1) {
    mine.sole = true;
    mine.soleIndex = uint32_t(last->registeredIndex_);
  }
}

void PhysicsWorld::SyncTransforms(uint32_t layerMask) {
  if (!watch_) return;
  // Every collider of an object stands on the object's layer once pushed, and an object that
  // changed layer is handed over whatever the mask: what the watch keeps listed stands where
  // the query cannot see, in the space and in the scene.
  watch_->Take(changedScratch_, layerMask);
  for (SceneObject* o : changedScratch_) {
    ObjectColliders& mine = CollidersOf(*o);
    if (mine.count != 0) SyncObject(*o, mine);
  }
}

Collider* PhysicsWorld::ColliderOf(ShapeId id) const { return static_cast<Collider*>(space_.Owner(id)); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::Warning("Layer collision " + std::to_string(a) + " / " + std::to_string(b) + " ignored: layers are 0..31");
    return;
  }
  space_.SetLayerCollision(a, b, collide);
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const { return space_.LayerCollision(a, b); }

void PhysicsWorld::SetSolverIterations(int positionIterations, int velocityIterations) {
  if (positionIterations < 1 || velocityIterations < 1) {
    Log::Warning("Solver iterations must be at least 1; got " + std::to_string(positionIterations) + " and " +
                 std::to_string(velocityIterations));
    return;
  }
  solverIterations_ = positionIterations;
  solverVelocityIterations_ = velocityIterations;
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::FixedStep(World&) {
  SyncTransforms();
  const std::vector<ContactPair>& pairs = space_.StepContacts();
  // All begins of the step first, then all stays; each in pair order. A callback cannot
  // change `pairs` (only the next step does), but it can end contacts, which
  // StillTouching sees.
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (!pairs[i].begin) continue;
    Deliver(pairs[i].a, pairs[i].b, true);
    Deliver(pairs[i].b, pairs[i].a, true);
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    Deliver(pairs[i].a, pairs[i].b, false);
    Deliver(pairs[i].b, pairs[i].a, false);
  }
}

bool PhysicsWorld::StillTouching(ShapeId a, ShapeId b) const { return space_.IsTouching(a, b); }

void PhysicsWorld::Deliver(ShapeId selfId, ShapeId otherId, bool begin) {
  if (!StillTouching(selfId, otherId)) return;
  Collider* self = ColliderOf(selfId);
  Collider* other = ColliderOf(otherId);
  // An object marked for destruction takes part in no more contacts, on either side.
  if (self->Object().IsDestroyed() || other->Object().IsDestroyed()) return;
  const char* hook = begin ? "OnContactBegin" : "OnContactStay";
  const uint32_t hookBit = begin ? BehaviourTraits::kContactBegin : BehaviourTraits::kContactStay;
  auto deliverTo = [&](SceneObject& target) {
    // Index loop: a callback may add behaviours to the object.
    for (size_t k = 0; k < target.Behaviours().size(); ++k) {
      Behaviour* b = target.Behaviours()[k].get();
      if (!(b->HookBits() & hookBit)) continue;  // it would run the empty default
      if (!StillTouching(selfId, otherId)) return;
      if (!b->IsActiveAndEnabled() || target.IsDestroyed()) continue;
      try {
        if (begin)
          b->OnContactBegin(*other);
        else
          b->OnContactStay(*other);
      } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + hook + " of '" + target.Name() + "': " + e.what(), &target);
      } catch (...) {
        Log::Error(std::string("Unknown exception in ") + hook + " of '" + target.Name() + "'", &target);
      }
    }
  };
  SceneObject& object = self->Object();
  deliverTo(object);
  SceneObject* root = object.BodyRoot();
  if (root != &object) deliverTo(*root);
}

// ---------------------------------------------------------------- queries

int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, std::span<Collider*> results, Quat rotation,
                             uint32_t layerMask) {
  if (!Finite(center) || !Finite(halfExtents) || !rotation.IsFinite()) {
    Log::Warning("OverlapBox ignored: non-finite centre, size or rotation");
    return 0;
  }
  if (results.empty()) return 0;
  SyncTransforms(layerMask);
  if (idScratch_.size() < results.size()) idScratch_.resize(results.size());
  int n = space_.OverlapBox(center, halfExtents, rotation, layerMask, std::span(idScratch_.data(), results.size()));
  for (int i = 0; i < n; ++i) results[size_t(i)] = ColliderOf(idScratch_[size_t(i)]);
  return n;
}

int PhysicsWorld::OverlapSphere(Vec3 center, float radius, std::span<Collider*> results, uint32_t layerMask) {
  if (!Finite(center) || !std::isfinite(radius)) {
    Log::Warning("OverlapSphere ignored: non-finite centre or radius");
    return 0;
  }
  if (results.empty()) return 0;
  SyncTransforms(layerMask);
  if (idScratch_.size() < results.size()) idScratch_.resize(results.size());
  int n = space_.OverlapSphere(center, radius, layerMask, std::span(idScratch_.data(), results.size()));
  for (int i = 0; i < n; ++i) results[size_t(i)] = ColliderOf(idScratch_[size_t(i)]);
  return n;
}

int PhysicsWorld::BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction, std::span<RaycastHit> results,
                             Quat rotation, float maxDistance, uint32_t layerMask) {
  if (!Finite(center) || !Finite(halfExtents) || !Finite(direction) || !rotation.IsFinite() || std::isnan(maxDistance)) {
    Log::Warning("BoxCastAll ignored: non-finite centre, size, direction, rotation or distance");
    return 0;
  }
  if (results.empty()) return 0;
  SyncTransforms(layerMask);
  if (sweepScratch_.size() < results.size()) sweepScratch_.resize(results.size());
  float distance = std::min(maxDistance, CollisionSpace::kMaxCoordinate);
  int n = space_.BoxSweep(center, halfExtents, rotation, direction, distance, layerMask,
                          std::span(sweepScratch_.data(), results.size()));
  for (int i = 0; i < n; ++i) {
    const SpaceSweepHit& h = sweepScratch_[size_t(i)];
    results[size_t(i)] = {ColliderOf(h.shape), h.point, h.normal, h.distance};
  }
  return n;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
  hit = RaycastHit{};
  if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance)) {
    Log::Warning("Raycast ignored: non-finite origin, direction or distance");
    return false;
  }
  SyncTransforms(layerMask);
  SpaceRayHit h;
  if (!space_.Raycast(origin, direction, maxDistance, layerMask, h)) return false;
  hit = {ColliderOf(h.shape), h.point, h.normal, h.distance};
  return true;
}

}  // namespace engine
