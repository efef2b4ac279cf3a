// The world runs frames: it owns every scene object, the clock, the routine scheduler and
// the engine systems (physics, rendering, sound) that plug into the frame's phases.
//
// One frame, in order:
//   1. input       events queued for this frame are applied (Input)
//   2. scenes      a background scene load advances or activates
//   3. start       OnStart of behaviours that have not had it, by execution order
//   4. fixed       as many fixed steps as the scaled time allows (systems' FixedStep:
//                  physics contact begin / stay callbacks)
//   5. update      systems' UpdateBegins, then OnUpdate by execution order
//   6. routines    routines whose wait is over
//   7. late        OnLateUpdate, by execution order
//   8. render      systems' Render
//   9. end         routines waiting for the end of the frame
//  10. destroy     objects marked for destruction go; an immediate scene load happens
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/hook_hold.h"
#include "platform/scene/routine_scheduler.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"

namespace engine {

class Scene;
class SceneManager;
class TemplateLibrary;

// An engine service that takes part in the frame. Systems are not owned by the world; a
// system that goes first leaves the world it was added to, so either may outlive the other.
class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System();
  virtual void FixedStep(World&) {}
  // The update phase is about to run its behaviours (sleepers due this frame are awake).
  virtual void UpdateBegins(World&) {}
  virtual void Render(World&) {}
  // A scene object is about to be freed (after its behaviours' OnDestroy).
  virtual void ObjectFreed(SceneObject&) {}
  World* AddedTo() const { return world_; }

 private:
  friend class World;
  World* world_ = nullptr;
};

enum class FramePhase : uint8_t { Idle, Input, Scenes, Start, Fixed, Update, Routines, Late, Render, EndOfFrame, Destroy };

// Microseconds spent in each phase of the last frame.
struct FrameProfile {
  double input = 0, scenes = 0, start = 0, fixed = 0, update = 0, routines = 0, late = 0, render = 0, endOfFrame = 0,
         destroy = 0, total = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose clock Time reads and whose objects statics such as Input serve.
  static World* Current();
  void MakeCurrent() { SetCurrent(this); }

  // --- frames
  // Runs one frame that lasted `unscaledSeconds` of real time.
  void Step(float unscaledSeconds);
  void RunFrames(int frames, float unscaledSeconds);
  FramePhase Phase() const { return phase_; }
  const FrameProfile& Profile() const { return profile_; }

  // --- objects
  // Makes an active object in the active scene (or under `parent`).
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Marks the object and its children for destruction at the end of the frame. Until then
  // they still exist (lookups, handles, OnCreate / OnEnable of what is added to them) but
  // get no OnStart, OnUpdate, OnLateUpdate, contacts or routine resumes; OnDisable and
  // OnDestroy run in the destroy phase. Destroying twice is harmless.
  void Destroy(SceneObject* object);
  // The same, but the object is deactivated at once (its hooks stop now).
  void DestroyImmediate(SceneObject* object);
  // The object still exists (not freed) — marked objects count as existing until freed.
  // Inline: the physics' transform watches resolve every listed object every fixed step.
  SceneObject* Resolve(ObjectHandle handle) const {
    if (handle.generation == 0 || handle.index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[handle.index];
    return slot.generation == handle.generation ? slot.object.get() : nullptr;
  }
  // Keeps a root object (and its children) alive across scene loads.
  void KeepAcrossLoads(SceneObject* object);
  // Root objects in creation order (kept objects and a background load's dormant ones included).
  std::vector<SceneObject*> RootObjects() const;
  // First object with this name, depth first from the roots, active or not, marked for
  // destruction or not. A lookup sees the scene objects are being made in and the objects
  // kept across loads: between frames and during a background load that is the active
  // scene (the load's dormant objects stay hidden until its scene activates); while a
  // scene's build step runs it is the scene being built, so builders find the same objects
  // whether the scene loads at once or in the background.
  SceneObject* FindObject(std::string_view name) const;
  size_t ObjectCount() const { return liveObjects_; }
  // Grows each time objects are freed (after they are gone). While it stays the same, a
  // pointer to an object that was alive when it was last read is still good.
  uint64_t FreedCount() const { return freedCount_; }
  // Some object was marked by Destroy this frame and is not yet freed.
  bool AnyMarkedForDestruction() const { return !pendingDestroy_.empty(); }

  // Holds back creation hooks until the returned guard (and any other hold) ends; see HookHold.
  [[nodiscard]] HookHold HoldHooks() { return HookHold(*this); }
  bool HooksHeld() const { return hookHolds_ > 0; }

  // --- systems
  void AddSystem(System* system);
  void RemoveSystem(System* system);
  // The first added system of type T, or nullptr.
  template <class T>
  T* FindSystem() const {
    for (System* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // --- services owned by the world
  RoutineScheduler& Routines() { return routines_; }
  SceneManager& Scenes() { return *scenes_; }
  TemplateLibrary& Templates() { return *templates_; }

  // --- sleeping behaviours (Behaviour::SleepUpdates)
  // Frames of update-phase deltas kept for sleepers to catch up on; a sleeper that catches up
  // is woken before its skipped frames outgrow this.
  static constexpr int kDeltaLogFrames = 4096;

  // --- clock (read through Time)
  using Clock = FrameClock;
  Clock& GetClock() { return clock_; }
  const Clock& GetClock() const { return clock_; }

 private:
  friend class SceneObject;
  friend class Behaviour;
  friend class SceneManager;
  friend class TemplateLibrary;
  friend class TransformWatch;
  friend class HookHold;

  struct Slot {
    std::unique_ptr<SceneObject> object;
    uint32_t generation = 1;
  };
  struct Scheduled {
    Behaviour* behaviour;
    uint32_t slot;  // the behaviour's byte in scheduledState_
    int order;
    uint64_t sequence;
  };
  // What the per-frame loops ask of a scheduled behaviour, one byte each in a dense array,
  // so passing over switched-off ones (pooled copies) and sleeping ones does not read the
  // behaviours. kIn*List: the entry is in that list. Entries that would only be passed over
  // (switched off, asleep) leave their lists at the next loop's start and come back, in their
  // sorted place, when they would run again: most of them stay out for seconds.
  enum ScheduledState : uint8_t {
    kEnabledCalled = 1,
    kDying = 2,
    kUpdateAsleep = 4,
    kLateAsleep = 8,
    kInUpdateList = 16,
    kInLateList = 32
  };
  // A sleeping OnUpdate, by scheduled slot. The ticket grows at every sleep and wake, so a
  // wake-up record with another ticket is stale and dropped.
  struct Sleeper {
    Behaviour* behaviour = nullptr;
    int64_t sleptFrom = 0;  // the first frame whose OnUpdate it missed
    uint32_t ticket = 0;
  };
  template <class When>
  struct WakeUp {
    When at;  // woken in the update phase of the first frame at or past this
    uint32_t slot, ticket;
    bool operator<(const WakeUp& o) const { return at > o.at; }  // a min-heap under std::push_heap
  };

  // The world Current() answers, and the clock Time reads with it.
  static void SetCurrent(World* world);
  void RunStartPhase();
  void RunFixedSteps();
  // Runs the hook of every entry switched on and without the `kAsleep` bit.
  // A list's slots and behaviours again, each in its own dense array: the loop reads 4 bytes
  // an entry to pass over one and 8 more to run it, and the entry itself only for its turn.
  struct TurnMirror {
    std::vector<uint32_t> slots;         // list[i].slot, by i
    std::vector<Behaviour*> behaviours;  // list[i].behaviour, by i
  };
  template <uint8_t kAsleep, class Hook>
  void RunBehaviourList(const std::vector<Scheduled>& list, const TurnMirror& turns, const char* hookName, Hook hook);
  template <uint8_t kAsleep>
  void Finish() {
    if constexpr (kAsleep == kUpdateAsleep) updateTurn_ = nullptr;
    runningList_ = nullptr;
  }
  // Takes the entries of the behaviours that went idle since out of their lists, where they
  // would only be passed over (see ScheduledState).
  void ParkIdle();
  // Takes `b`'s entry out of `list`.
  void RemoveScheduled(std::vector<Scheduled>& list, TurnMirror& turns, Behaviour* b, uint8_t inList);
  // Puts `b` back in each list it belongs to and would be looked at in: switched on, and
  // awake (or asleep with its object `marked`, whose turn wakes it).
  void Readmit(Behaviour* b, bool marked = false);
  // Inserts `b`'s entry in its sorted place (at the end while the lists await SortScheduled).
  void InsertScheduled(std::vector<Scheduled>& list, TurnMirror& turns, Behaviour* b, uint8_t inList);
  // Objects from `root` down were just marked for destruction: their sleepers come back to
  // the update list, whose loop wakes the ones whose turn is still to come.
  void ReadmitSleepersBelow(SceneObject* root);
  void MirrorSlots();
  void SortScheduled();
  void SleepUpdates(Behaviour* b, float wakeWithin);
  void WakeUpdates(Behaviour* b) { WakeUpdates(b, LastUpdatedFrame(*b)); }
  // Behaviour::WakeUpdates: woken and back in the loop.
  void WakeAndReadmit(Behaviour* b) {
    WakeUpdates(b);
    Readmit(b);
  }
  // Catches the sleeper up on the frames up to `through` and puts it back in the loop.
  void WakeUpdates(Behaviour* b, int64_t through);
  void SleepLateUpdates(Behaviour* b);
  void WakeLateUpdates(Behaviour* b);
  // The last frame whose OnUpdate turn `b` has had (or, asleep, has been passed over in).
  int64_t LastUpdatedFrame(const Behaviour& b) const;
  // Logs this frame's delta and wakes the sleepers whose time or log runs out in it.
  void WakeDueSleepers();
  template <class When>
  void DropStaleWakeUps(std::vector<WakeUp<When>>& heap);
  static void SortTail(std::vector<Scheduled>& list);
  void RunDestroyPhase();
  void FreeObject(SceneObject* object);
  void Schedule(std::vector<Scheduled>& list, Behaviour* b);
  // OnEnable is about to run (true) or OnDisable (false): the flag and its mirror. A sleeper
  // switched off is woken first: it catches up on the frames it ran in, and comes back awake.
  void SetEnabledCalled(Behaviour* b, bool called) {
    if (b->updatesAsleep_) WakeUpdates(b);
    b->lateUpdatesAsleep_ = false;
    b->enabledCalled_ = called;
    if (b->scheduledSlot_ == Behaviour::kNoSlot) return;
    uint8_t& state = scheduledState_[b->scheduledSlot_];
    state = static_cast<uint8_t>((state & (kInUpdateList | kInLateList)) | (called ? kEnabledCalled : 0));
    if (called)
      Readmit(b);
    else
      wentIdle_.push_back(b);
  }
  void BehaviourAttached(Behaviour* b);
  void BecameActive(SceneObject* object);    // object just became active in hierarchy
  void BecameInactive(SceneObject* object);  // object just became inactive in hierarchy
  void EnableBehaviour(Behaviour* b);
  void DisableBehaviour(Behaviour* b);
  // Frees every root object except kept ones (when keepKept) and those of `spare`.
  void DestroyAllObjects(bool keepKept, const Scene* spare = nullptr);
  // Creation hooks of `o` wait for the end of the holds or for its scene to activate.
  bool HooksSuspended(const SceneObject* o) const;
  // Remembers that a hook of `o` was held back (its tree wakes later).
  void NoteHeld(SceneObject* o);
  // Runs the held creation hooks of every held tree that is no longer dormant.
  void WakeHeldObjects();
  void WakeTree(SceneObject* root);
  // Marked by Destroy, itself or through an ancestor.
  bool MarkedForDestruction(const SceneObject& o) const;

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> pendingDestroy_;
  std::vector<Behaviour*> pendingStart_, startBatch_;
  std::vector<Scheduled> updateList_, lateList_;
  bool updateListDirty_ = false;
  TurnMirror updateTurns_, lateTurns_;
  bool slotsDirty_ = false;
  std::vector<uint8_t> scheduledState_;  // by Behaviour::scheduledSlot_
  std::vector<uint32_t> freeScheduledSlots_;
  std::vector<Sleeper> sleepers_;  // by Behaviour::scheduledSlot_, beside scheduledState_
  size_t updateSleepers_ = 0;      // behaviours whose OnUpdate sleeps
  std::vector<WakeUp<double>> timeWakeUps_;    // by scaled time at the end of the frame
  std::vector<WakeUp<int64_t>> frameWakeUps_;  // by frame, before the log forgets
  std::array<float, kDeltaLogFrames> deltaLog_{};  // update-phase delta of frame f at f % size
  double frameStartTime_ = 0;                      // scaled time at the end of the previous frame
  const Scheduled* updateTurn_ = nullptr;          // the entry whose OnUpdate runs, in the loop
  // The list whose loop runs and the index of its running entry: an entry put back before
  // it moves it on by one, and the loop reads its arrays again when listEdits_ grew.
  const std::vector<Scheduled>* runningList_ = nullptr;
  size_t runningAt_ = 0;
  uint64_t listEdits_ = 0;
  std::vector<Behaviour*> wentIdle_;  // switched off or asleep since the last loop: to park
  size_t liveObjects_ = 0;
  uint64_t freedCount_ = 0;
  uint64_t nextSequence_ = 1;
  std::vector<System*> systems_;
  RoutineScheduler routines_{this};
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<TemplateLibrary> templates_;
  Clock clock_;
  FramePhase phase_ = FramePhase::Idle;
  FrameProfile profile_;
  World* previousCurrent_ = nullptr;
  int hookHolds_ = 0;                  // live HookHolds
  std::vector<ObjectHandle> heldTops_;  // topmost held objects, in the order first held
  bool wakingHeld_ = false;
  class TransformWatch* watches_[8] = {};
  void QueueForWatches(SceneObject* object, uint8_t bits);
};

}  // namespace engine
