// A behaviour is the unit of game logic attached to a scene object. The world calls its
// hooks in the frame order of docs/ARCHITECTURE.md; only the hooks a type overrides are
// scheduled, so a behaviour without OnUpdate costs nothing per frame.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/scene/routine.h"

namespace engine {

class SceneObject;
class Collider;
class World;

class Behaviour {
 public:
  virtual ~Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  // Hooks. OnCreate runs once, when the object is first active (at once for an active
  // object); OnStart once, at the start of the first frame after that, before the first
  // OnUpdate; OnEnable / OnDisable whenever the behaviour becomes active and enabled or
  // stops being so; OnDestroy when the object is destroyed (only if OnCreate ran).
  virtual void OnCreate() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Trigger contacts, once per fixed step: begin on the first step two colliders touch,
  // stay on every step they touch (the first included).
  virtual void OnContactBegin(Collider& /*other*/) {}
  virtual void OnContactStay(Collider& /*other*/) {}

  // Lower runs first among first-frame and per-frame hooks; ties keep creation order.
  // A type states its order by hiding this constant: `static constexpr int kExecutionOrder = -100;`.
  static constexpr int kExecutionOrder = 0;

  SceneObject& Object() const { return *object_; }
  World& GetWorld() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  bool HasStarted() const { return started_; }
  // A physics collider (Collider or a type derived from it): lets the physics pick its
  // colliders out of an object's behaviours without a dynamic_cast per behaviour.
  bool IsCollider() const { return isCollider_; }
  // The BehaviourTraits::Hook bits of the hooks its type overrides.
  uint32_t HookBits() const { return hooks_; }

  // Routines run until they finish, are stopped, or the object goes inactive. Starting
  // runs the routine at once up to its first wait. Starting on an inactive object does
  // nothing and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

 protected:
  Behaviour() = default;
  // Its object, or nullptr before it is attached (in the component's own constructor).
  SceneObject* AttachedObject() const { return object_; }

 private:
  friend class SceneObject;
  friend class World;
  friend class RoutineScheduler;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool dying_ = false;          // its object is being freed: drop it from every list
  bool isCollider_ = false;
  uint32_t routineCount_ = 0;   // running routines owned by this behaviour
  uint32_t hooks_ = 0;          // BehaviourTraits::Hook bits
  static constexpr uint32_t kNoSlot = ~0u;
  uint32_t scheduledSlot_ = kNoSlot;  // its state byte in the world's per-frame lists
  int order_ = 0;
  uint64_t sequence_ = 0;       // creation order, the tie-breaker
};

// What the world needs to know about a behaviour type, read once at AddBehaviour<T>.
struct BehaviourTraits {
  enum Hook : uint32_t { kUpdate = 1, kLateUpdate = 2, kStart = 4, kContactBegin = 8, kContactStay = 16 };
  uint32_t hooks = 0;
  int order = 0;
  bool collider = false;

  template <class T>
  static BehaviourTraits Of() {
    // A type that does not override a hook still names Behaviour's member; one that does
    // (itself or through a base) names its own.
    BehaviourTraits t;
    if (!std::is_same_v<decltype(&T::OnUpdate), void (Behaviour::*)()>) t.hooks |= kUpdate;
    if (!std::is_same_v<decltype(&T::OnLateUpdate), void (Behaviour::*)()>) t.hooks |= kLateUpdate;
    if (!std::is_same_v<decltype(&T::OnStart), void (Behaviour::*)()>) t.hooks |= kStart;
    // Contacts are delivered to every behaviour of both objects of a pair, each pair every
    // step: the ones that would only run the empty default are passed over.
    if (!std::is_same_v<decltype(&T::OnContactBegin), void (Behaviour::*)(Collider&)>) t.hooks |= kContactBegin;
    if (!std::is_same_v<decltype(&T::OnContactStay), void (Behaviour::*)(Collider&)>) t.hooks |= kContactStay;
    t.order = T::kExecutionOrder;
    t.collider = std::is_base_of_v<Collider, T>;
    return t;
  }
};

}  // namespace engine
