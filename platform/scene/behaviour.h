// A behaviour is the unit of game logic attached to a scene object. The world calls its
// hooks in the frame order of docs/ARCHITECTURE.md; only the hooks a type overrides are
// scheduled, so a behaviour without OnUpdate costs nothing per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/scene/routine.h"

namespace engine {

class SceneObject;
class Collider;
class World;

// The scaled deltas of the frames a sleeping behaviour's OnUpdate was passed over in, oldest
// first: the very floats Time::DeltaTime() gave those frames' update phase.
class SkippedFrames {
 public:
  SkippedFrames(const float* log, uint64_t mask, int64_t first, size_t count)
      : log_(log), mask_(mask), first_(static_cast<uint64_t>(first)), count_(count) {}
  size_t size() const { return count_; }
  float operator[](size_t i) const { return log_[(first_ + i) & mask_]; }

 private:
  const float* log_;
  uint64_t mask_, first_;
  size_t count_;
};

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
  // A sleeper is woken (see SleepUpdates): the frames whose OnUpdate it slept through, to be
  // done now with the same float steps OnUpdate would have taken.
  virtual void OnUpdatesSkipped(const SkippedFrames& /*deltas*/) {}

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

  // Sleeping: OnUpdate has nothing to do for now but count the frames' time, so the world
  // passes over the behaviour without reading it. It wakes by WakeUpdates, when it stops being
  // active and enabled, when its object is marked for destruction, and, at the latest, in the
  // update phase of the first frame that would bring the skipped deltas' sum to `wakeWithin`
  // seconds; one that overrides OnUpdatesSkipped also before the world's log of deltas
  // (World::kDeltaLogFrames) runs out. Waking first hands OnUpdatesSkipped the deltas of every
  // frame whose OnUpdate it missed; woken in an update phase before its turn, it runs that
  // frame's OnUpdate as usual. Whoever reads or writes what the skipped frames change wakes it
  // first. Only a started, active and enabled behaviour with OnUpdate sleeps; asking again
  // catches up and sleeps anew.
  void SleepUpdates(float wakeWithin = std::numeric_limits<float>::infinity());
  void WakeUpdates() {
    if (updatesAsleep_) WakeUpdatesNow();
  }
  bool UpdatesAsleep() const { return updatesAsleep_; }
  // OnLateUpdate has nothing to do until WakeLateUpdates (or until the behaviour stops being
  // active and enabled); nothing is replayed.
  void SleepLateUpdates();
  void WakeLateUpdates() {
    if (lateUpdatesAsleep_) WakeLateUpdatesNow();
  }
  bool LateUpdatesAsleep() const { return lateUpdatesAsleep_; }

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
  void WakeUpdatesNow();
  void WakeLateUpdatesNow();
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool dying_ = false;          // its object is being freed: drop it from every list
  bool isCollider_ = false;
  // Mirrors of the world's asleep bits, so waking an awake behaviour costs a test; one byte,
  // which keeps the behaviour's size.
  bool updatesAsleep_ : 1 = false;
  bool lateUpdatesAsleep_ : 1 = false;
  uint32_t routineCount_ = 0;   // running routines owned by this behaviour
  uint32_t hooks_ = 0;          // BehaviourTraits::Hook bits
  static constexpr uint32_t kNoSlot = ~0u;
  uint32_t scheduledSlot_ = kNoSlot;  // its state byte in the world's per-frame lists
  int order_ = 0;
  uint64_t sequence_ = 0;       // creation order, the tie-breaker
};

// What the world needs to know about a behaviour type, read once at AddBehaviour<T>.
struct BehaviourTraits {
  enum Hook : uint32_t {
    kUpdate = 1,
    kLateUpdate = 2,
    kStart = 4,
    kContactBegin = 8,
    kContactStay = 16,
    kUpdatesSkipped = 32
  };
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
    // Only a sleeper that catches up needs the world to keep the deltas it skips.
    if (!std::is_same_v<decltype(&T::OnUpdatesSkipped), void (Behaviour::*)(const SkippedFrames&)>)
      t.hooks |= kUpdatesSkipped;
    t.order = T::kExecutionOrder;
    t.collider = std::is_base_of_v<Collider, T>;
    return t;
  }
};

}  // namespace engine
