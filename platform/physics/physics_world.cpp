#include "platform/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/log.h"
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
  mine.sole = ++mine.count == 1 ? &c : nullptr;
  if (!watch_) {
    world_ = &c.Object().GetWorld();
    watch_ = std::make_unique<TransformWatch>(*world_);
  }
  watch_->Watch(c.Object());
  // The layer is pushed again too: it may have changed while the collider was out.
  pushed_.push_back({&c.Object(), 0, -1, true});
  Sync(live_.size() - 1);
}

void PhysicsWorld::Unregister(Collider& c) {
  if (c.registeredIndex_ < 0) return;
  space_.SetEnabled(c.shape_, false);
  ObjectColliders& mine = CollidersOf(c.Object());
  --mine.count;
  mine.sole = nullptr;  // which one is left is found again at the next move
  size_t index = size_t(c.registeredIndex_);
  pushed_[index] = pushed_.back();
  pushed_.pop_back();
  SwapRemove(live_, c.registeredIndex_, &Collider::registeredIndex_);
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
  Collider& c = *live_[index];
  Pushed& p = pushed_[index];
  SceneObject& o = c.Object();
  int layer = o.Layer();
  if (layer != p.layer) {
    space_.SetLayer(c.shape_, layer);
    p.layer = layer;
  }
  uint32_t version = o.TransformVersion();
  if (!p.shapeChanged && version == p.version) return;
  p.version = version;
  p.shapeChanged = false;
  bool ok = space_.SetSize(c.shape_, c.WorldSize());
  ok = space_.SetPose(c.shape_, o.TransformPoint(c.center_), o.Rotation()) && ok;
  // The colliders of one body (or of one object outside any body) never touch each other.
  space_.SetGroup(c.shape_, o.BodyRoot()->Handle().index + 1);
  if (!ok && !c.reportedInvalid_) {
    Log::Warning("Collider of '" + o.Name() + "' has a non-finite or out-of-range position or size; it is left out " +
                     "of physics until that is fixed",
                 &o);
  }
  c.reportedInvalid_ = !ok;
}

PhysicsWorld::ObjectColliders& PhysicsWorld::CollidersOf(const SceneObject& o) {
  size_t slot = o.Handle().index;
  if (slot >= byObject_.size()) byObject_.resize(slot + 1);
  return byObject_[slot];
}

void PhysicsWorld::SyncObject(SceneObject& o, ObjectColliders& mine) {
  mine.waitingGeneration = 0;
  if (mine.sole) {
    Sync(size_t(mine.sole->registeredIndex_));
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
  if (found == 1 && mine.count == 1) mine.sole = last;
}

void PhysicsWorld::SyncTransforms(uint32_t layerMask) {
  if (!watch_) return;
  watch_->Take(changedScratch_);
  for (SceneObject* o : changedScratch_) {
    ObjectColliders& mine = CollidersOf(*o);
    if (mine.count == 0) continue;
    const int layer = o->Layer();
    // Only an object with one known collider, still on the layer it was pushed on, may wait:
    // the query cannot see it where it stands in the space, nor where it is now.
    if (mine.sole && !((layerMask >> layer) & 1u) && pushed_[size_t(mine.sole->registeredIndex_)].layer == layer) {
      const ObjectHandle h = o->Handle();
      if (mine.waitingGeneration != h.generation) {
        mine.waitingGeneration = h.generation;
        waiting_[layer].push_back(h);
        waitingLayers_ |= 1u << layer;
      }
      continue;
    }
    SyncObject(*o, mine);
  }
  for (uint32_t due = waitingLayers_ & layerMask; due != 0; due &= due - 1) {
    const int layer = std::countr_zero(due);
    for (ObjectHandle h : waiting_[layer]) {
      SceneObject* o = world_->Resolve(h);
      if (!o) continue;
      ObjectColliders& mine = CollidersOf(*o);
      if (mine.waitingGeneration == h.generation) SyncObject(*o, mine);  // else pushed since
    }
    waiting_[layer].clear();
    waitingLayers_ &= ~(1u << layer);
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
