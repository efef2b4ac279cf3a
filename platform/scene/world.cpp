#include "platform/scene/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>

#include "platform/core/log.h"
#include "platform/scene/input.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform_watch.h"

namespace engine {

namespace {
World* g_current = nullptr;

// A hook that throws must not take the frame down with it.
template <class F>
void Guarded(const char* hook, Behaviour* b, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + hook + " of '" + b->Object().Name() + "': " + e.what(), &b->Object());
  } catch (...) {
    Log::Error(std::string("Unknown exception in ") + hook + " of '" + b->Object().Name() + "'", &b->Object());
  }
}

using WallClock = std::chrono::steady_clock;
}  // namespace

World::World()
    : scenes_(std::make_unique<SceneManager>(*this)), templates_(std::make_unique<TemplateLibrary>(*this)) {
  previousCurrent_ = g_current;
  SetCurrent(this);
}

System::~System() {
  if (world_) world_->RemoveSystem(this);
}

World::~World() {
  World* before = g_current;
  SetCurrent(this);  // hooks running during teardown read this world
  DestroyAllObjects(false);
  routines_.Clear();
  for (System* s : systems_) s->world_ = nullptr;
  for (TransformWatch* w : watches_)
    if (w) w->world_ = nullptr;
  SetCurrent(before == this ? previousCurrent_ : before);
}

World* World::Current() { return g_current; }
void World::SetCurrent(World* world) {
  g_current = world;
  time_detail::currentClock = world ? &world->clock_ : &time_detail::fallbackClock;
}

// ---------------------------------------------------------------- objects

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& slot = slots_[index];
  slot.object.reset(new SceneObject(*this, std::move(name), scenes_->CreationScene()));
  SceneObject* o = slot.object.get();
  o->handle_ = {index, slot.generation};
  ++liveObjects_;
  if (parent && parent->world_ == this) {
    // A fresh object has no behaviours yet, so joining the parent needs no hooks; and it
    // never passes through the root list (whose removal would cost a search per child).
    o->parent_ = parent;
    parent->children_.push_back(o);
    o->childIndex_ = static_cast<uint32_t>(parent->children_.size() - 1);
    parent->RaiseTreeChanges();
    o->scene_ = parent->scene_;
    o->activeInHierarchy_ = parent->activeInHierarchy_;
    o->StepVersionFrom(1);  // as if made at the root and then moved under the parent
    o->InvalidateBelow();
  } else {
    if (parent) Log::Error("Cannot parent '" + o->name_ + "' to an object of another world", o);
    roots_.push_back(o);
  }
  if (hookHolds_ > 0) NoteHeld(o);
  return o;
}

void World::Destroy(SceneObject* object) {
  // Below a marked object it goes with that one: listed on its own as well, it would be freed
  // with the ancestor before its own turn in the destroy phase came.
  if (!object || MarkedForDestruction(*object)) return;
  object->destroyRequested_ = true;
  pendingDestroy_.push_back(object);
  if (updateSleepers_ > 0) ReadmitSleepersBelow(object);
}

void World::ReadmitSleepersBelow(SceneObject* root) {
  for (const auto& b : root->behaviours_)
    if (b->updatesAsleep_) Readmit(b.get(), true);
  for (size_t i = 0; i < root->children_.size(); ++i) ReadmitSleepersBelow(root->children_[i]);
}

void World::DestroyImmediate(SceneObject* object) {
  if (!object) return;
  object->SetActive(false);
  Destroy(object);
}

void World::KeepAcrossLoads(SceneObject* object) {
  if (!object) return;
  if (object->parent_) {
    Log::Warning("Only root objects can be kept across scene loads; keeping the root of '" + object->name_ + "'",
                 object);
    object = object->Root();
  }
  object->keepAcrossLoads_ = true;
  object->SetSceneRecursive(scenes_->KeptScene());
}

std::vector<SceneObject*> World::RootObjects() const { return roots_; }

SceneObject* World::FindObject(std::string_view name) const {
  const Scene* visible = scenes_->CreationScene();
  const Scene* kept = scenes_->KeptScene();
  std::vector<SceneObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
    if ((*it)->scene_ == visible || (*it)->scene_ == kept) stack.push_back(*it);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->name_ == name) return o;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

void World::AddSystem(System* system) {
  if (!system || std::find(systems_.begin(), systems_.end(), system) != systems_.end()) return;
  if (system->world_ && system->world_ != this) system->world_->RemoveSystem(system);
  system->world_ = this;
  systems_.push_back(system);
}

void World::RemoveSystem(System* system) {
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) return;
  std::erase(systems_, system);
  system->world_ = nullptr;
}

// ---------------------------------------------------------------- behaviour lifecycle

void World::BehaviourAttached(Behaviour* b) {
  b->sequence_ = nextSequence_++;
  SceneObject* o = b->object_;
  if (!o->activeInHierarchy_) return;
  if (HooksSuspended(o)) {
    NoteHeld(o);
    return;
  }
  b->created_ = true;
  Guarded("OnCreate", b, [&] { b->OnCreate(); });
  if (b->enabled_ && !b->enabledCalled_ && o->activeInHierarchy_ && !b->dying_) {
    SetEnabledCalled(b, true);
    Guarded("OnEnable", b, [&] { b->OnEnable(); });
  }
  if (!b->started_ && !b->startQueued_) {
    b->startQueued_ = true;
    pendingStart_.push_back(b);
  }
}

bool World::HooksSuspended(const SceneObject* o) const {
  return hookHolds_ > 0 || (o->scene_ && o->scene_->Dormant());
}

void World::NoteHeld(SceneObject* o) {
  if (o->hookHeld_) return;
  o->hookHeld_ = true;
  // Below a held parent it wakes with that parent's tree.
  if (!o->parent_ || !o->parent_->hookHeld_) heldTops_.push_back(o->handle_);
}

void World::WakeHeldObjects() {
  if (wakingHeld_ || hookHolds_ > 0) return;  // a hook's own hold: the running pass picks its trees up
  wakingHeld_ = true;
  size_t keep = 0;
  // Index loop: hooks hold and release again, adding tops behind the cursor.
  for (size_t i = 0; i < heldTops_.size(); ++i) {
    SceneObject* o = Resolve(heldTops_[i]);
    if (!o) continue;  // freed while held
    if (o->scene_ && o->scene_->Dormant()) {
      heldTops_[keep++] = heldTops_[i];  // wakes when its scene activates
      continue;
    }
    WakeTree(o);
  }
  heldTops_.resize(keep);
  wakingHeld_ = false;
}

bool World::MarkedForDestruction(const SceneObject& o) const {
  if (o.destroyRequested_) return true;
  if (!AnyMarkedForDestruction()) return false;
  for (const SceneObject* p = o.parent_; p; p = p->parent_)
    if (p->destroyRequested_) return true;
  return false;
}

void World::BecameActive(SceneObject* o) {
  if (HooksSuspended(o)) {
    NoteHeld(o);
    return;
  }
  // Index loop: a hook may add behaviours to this object.
  for (size_t i = 0; i < o->behaviours_.size(); ++i) {
    Behaviour* b = o->behaviours_[i].get();
    if (!o->activeInHierarchy_) return;  // a hook switched the object off again
    if (!b->created_) {
      b->created_ = true;
      Guarded("OnCreate", b, [&] { b->OnCreate(); });
    }
    if (b->enabled_ && !b->enabledCalled_ && o->activeInHierarchy_) {
      SetEnabledCalled(b, true);
      Guarded("OnEnable", b, [&] { b->OnEnable(); });
    }
    if (!b->started_ && !b->startQueued_) {
      b->startQueued_ = true;
      pendingStart_.push_back(b);
    }
  }
}

void World::BecameInactive(SceneObject* o) {
  for (size_t i = 0; i < o->behaviours_.size(); ++i) {
    Behaviour* b = o->behaviours_[i].get();
    if (b->enabledCalled_) {
      SetEnabledCalled(b, false);
      Guarded("OnDisable", b, [&] { b->OnDisable(); });
    }
    b->StopAllRoutines();
  }
}

void World::EnableBehaviour(Behaviour* b) {
  SceneObject* o = b->object_;
  if (!o->activeInHierarchy_ || b->enabledCalled_) return;
  if (HooksSuspended(o)) {
    NoteHeld(o);
    return;
  }
  if (!b->created_) {
    b->created_ = true;
    Guarded("OnCreate", b, [&] { b->OnCreate(); });
  }
  SetEnabledCalled(b, true);
  Guarded("OnEnable", b, [&] { b->OnEnable(); });
  if (!b->started_ && !b->startQueued_) {
    b->startQueued_ = true;
    pendingStart_.push_back(b);
  }
}

void World::DisableBehaviour(Behaviour* b) {
  if (!b->enabledCalled_) return;
  SetEnabledCalled(b, false);
  Guarded("OnDisable", b, [&] { b->OnDisable(); });
}

// ---------------------------------------------------------------- the frame

void World::Step(float unscaledSeconds) {
  World* before = g_current;
  SetCurrent(this);
  auto frameStart = WallClock::now();
  auto t = frameStart;
  auto phaseDone = [&](double& slot) {
    auto now = WallClock::now();
    slot = std::chrono::duration<double, std::micro>(now - t).count();
    t = now;
  };

  if (!std::isfinite(unscaledSeconds) || unscaledSeconds < 0) {
    Log::Warning("Frame time " + std::to_string(unscaledSeconds) + " is not a valid duration; counted as 0");
    unscaledSeconds = 0;
  }
  ++clock_.frameCount;
  clock_.unscaledDeltaTime = unscaledSeconds;
  clock_.unscaledTime += unscaledSeconds;
  clock_.deltaTime = std::min(unscaledSeconds, clock_.maximumDeltaTime) * clock_.timeScale;
  frameStartTime_ = clock_.scaledTime;
  clock_.scaledTime += clock_.deltaTime;

  phase_ = FramePhase::Input;
  Input::BeginFrame(clock_.frameCount);
  phaseDone(profile_.input);

  phase_ = FramePhase::Scenes;
  if (!scenes_->HasBackgroundLoad()) {
    profile_.scenes = 0;  // no load under way: like an idle start phase, no clock read
  } else {
    scenes_->AdvanceBackgroundLoad();
    phaseDone(profile_.scenes);
  }

  phase_ = FramePhase::Start;
  if (pendingStart_.empty()) {
    profile_.start = 0;  // nothing to start: the clock is not read for a phase that did nothing
  } else {
    RunStartPhase();
    phaseDone(profile_.start);
  }

  phase_ = FramePhase::Fixed;
  RunFixedSteps();
  phaseDone(profile_.fixed);

  phase_ = FramePhase::Update;
  SortScheduled();
  WakeDueSleepers();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->UpdateBegins(*this);
  RunBehaviourList<kUpdateAsleep>(updateList_, updateTurns_, "OnUpdate", [](Behaviour* b) { b->OnUpdate(); });
  phaseDone(profile_.update);

  phase_ = FramePhase::Routines;
  routines_.ResumeTimed(clock_.frameCount, clock_.scaledTime, clock_.unscaledTime);
  phaseDone(profile_.routines);

  phase_ = FramePhase::Late;
  RunBehaviourList<kLateAsleep>(lateList_, lateTurns_, "OnLateUpdate", [](Behaviour* b) { b->OnLateUpdate(); });
  phaseDone(profile_.late);

  phase_ = FramePhase::Render;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render(*this);
  phaseDone(profile_.render);

  phase_ = FramePhase::EndOfFrame;
  routines_.ResumeEndOfFrame();
  phaseDone(profile_.endOfFrame);

  phase_ = FramePhase::Destroy;
  if (pendingDestroy_.empty() && !scenes_->HasPendingImmediateLoad()) {
    profile_.destroy = 0;  // nothing marked, no load asked for: no clock read either
  } else {
    RunDestroyPhase();
    scenes_->RunPendingImmediateLoad();
    phaseDone(profile_.destroy);
  }

  phase_ = FramePhase::Idle;
  // The frame ends where its last phase did.
  profile_.total = std::chrono::duration<double, std::micro>(t - frameStart).count();
  SetCurrent(before ? before : this);
}

void World::RunFrames(int frames, float unscaledSeconds) {
  for (int i = 0; i < frames; ++i) Step(unscaledSeconds);
}

void World::RunStartPhase() {
  // Behaviours made by a first-frame hook get theirs in the same phase, after the batch.
  while (!pendingStart_.empty()) {
    std::vector<Behaviour*>& batch = startBatch_;  // kept, so starting allocates nothing once warm
    batch.swap(pendingStart_);
    // (order, sequence) is unique, so any sort gives the one order; std::stable_sort would take
    // a buffer from the heap on every call, and most batches are a pooled object or two.
    std::sort(batch.begin(), batch.end(), [](const Behaviour* a, const Behaviour* b) {
      return a->order_ != b->order_ ? a->order_ < b->order_ : a->sequence_ < b->sequence_;
    });
    for (Behaviour* b : batch) {
      if (b->dying_ || b->object_->IsDestroyed()) continue;
      b->startQueued_ = false;
      if (b->started_ || !b->IsActiveAndEnabled()) continue;  // queued again when enabled
      b->started_ = true;
      if (b->hooks_ & BehaviourTraits::kUpdate) Schedule(updateList_, b);
      if (b->hooks_ & BehaviourTraits::kLateUpdate) Schedule(lateList_, b);
      if (b->hooks_ & BehaviourTraits::kStart) Guarded("OnStart", b, [&] { b->OnStart(); });
    }
    batch.clear();
  }
}

void World::Schedule(std::vector<Scheduled>& list, Behaviour* b) {
  if (b->scheduledSlot_ == Behaviour::kNoSlot) {
    if (!freeScheduledSlots_.empty()) {
      b->scheduledSlot_ = freeScheduledSlots_.back();
      freeScheduledSlots_.pop_back();
    } else {
      b->scheduledSlot_ = static_cast<uint32_t>(scheduledState_.size());
      scheduledState_.push_back(0);
      sleepers_.emplace_back();
    }
    scheduledState_[b->scheduledSlot_] = static_cast<uint8_t>(b->enabledCalled_ ? kEnabledCalled : 0);
  }
  scheduledState_[b->scheduledSlot_] |= &list == &updateList_ ? kInUpdateList : kInLateList;
  list.push_back({b, b->scheduledSlot_, b->order_, b->sequence_});
  updateListDirty_ = true;
  slotsDirty_ = true;
}

void World::RunFixedSteps() {
  clock_.fixedStepsThisFrame = 0;
  const double step = clock_.fixedDeltaTime;
  if (!(step > 0)) return;
  float frameDelta = clock_.deltaTime;
  // A tiny tolerance so that 3 x 0.01333 fits in a 0.04 s frame despite float rounding.
  while (clock_.fixedTime + step <= clock_.scaledTime + 1e-7) {
    clock_.fixedTime += step;
    clock_.inFixedStep = true;
    clock_.deltaTime = clock_.fixedDeltaTime;
    ++clock_.fixedStepsThisFrame;
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(*this);
    clock_.inFixedStep = false;
  }
  clock_.deltaTime = frameDelta;
}

namespace {
bool ScheduledBefore(int order, uint64_t sequence, int otherOrder, uint64_t otherSequence) {
  return order != otherOrder ? order < otherOrder : sequence < otherSequence;
}
}  // namespace

void World::Readmit(Behaviour* b, bool marked) {
  const uint32_t slot = b->scheduledSlot_;
  if (slot == Behaviour::kNoSlot) return;
  const uint8_t s = scheduledState_[slot];
  if (!(s & kEnabledCalled)) return;
  if ((b->hooks_ & BehaviourTraits::kUpdate) && !(s & kInUpdateList) && (!(s & kUpdateAsleep) || marked))
    InsertScheduled(updateList_, updateTurns_, b, kInUpdateList);
  if ((b->hooks_ & BehaviourTraits::kLateUpdate) && !(s & kInLateList) && !(s & kLateAsleep))
    InsertScheduled(lateList_, lateTurns_, b, kInLateList);
}

void World::InsertScheduled(std::vector<Scheduled>& list, TurnMirror& turns, Behaviour* b, uint8_t inList) {
  const Scheduled entry{b, b->scheduledSlot_, b->order_, b->sequence_};
  const size_t at = updateListDirty_ ? list.size()
                                     : static_cast<size_t>(std::upper_bound(list.begin(), list.end(), entry,
                                                                            [](const Scheduled& a, const Scheduled& o) {
                                                                              return ScheduledBefore(a.order, a.sequence,
                                                                                                     o.order, o.sequence);
                                                                            }) -
                                                           list.begin());
  const size_t turnAt = updateTurn_ && &list == &updateList_ ? static_cast<size_t>(updateTurn_ - list.data()) : 0;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), entry);
  if (!slotsDirty_) {
    turns.slots.insert(turns.slots.begin() + static_cast<std::ptrdiff_t>(at), entry.slot);
    turns.behaviours.insert(turns.behaviours.begin() + static_cast<std::ptrdiff_t>(at), b);
  }
  scheduledState_[entry.slot] |= inList;
  if (&list == runningList_ && at <= runningAt_) ++runningAt_;
  if (updateTurn_ && &list == &updateList_) updateTurn_ = list.data() + turnAt + (at <= turnAt ? 1 : 0);
  ++listEdits_;
}

void World::ParkIdle() {
  for (Behaviour* b : wentIdle_) {
    const uint8_t s = scheduledState_[b->scheduledSlot_];
    // A sleeper whose object is marked stays: its turn wakes it.
    if ((s & kInUpdateList) && (!(s & kEnabledCalled) || ((s & kUpdateAsleep) && !b->object_->IsDestroyed())))
      RemoveScheduled(updateList_, updateTurns_, b, kInUpdateList);
    if ((s & kInLateList) && (s & (kEnabledCalled | kLateAsleep)) != kEnabledCalled)
      RemoveScheduled(lateList_, lateTurns_, b, kInLateList);
  }
  wentIdle_.clear();
}

void World::RemoveScheduled(std::vector<Scheduled>& list, TurnMirror& turns, Behaviour* b, uint8_t inList) {
  // Sorted (once SortScheduled has run): the entry is where its key is.
  const Scheduled key{b, 0, b->order_, b->sequence_};
  const auto at = updateListDirty_
                      ? std::find_if(list.begin(), list.end(), [b](const Scheduled& e) { return e.behaviour == b; })
                      : std::lower_bound(list.begin(), list.end(), key, [](const Scheduled& e, const Scheduled& k) {
                          return ScheduledBefore(e.order, e.sequence, k.order, k.sequence);
                        });
  if (at == list.end() || at->behaviour != b) return;
  const std::ptrdiff_t index = at - list.begin();
  list.erase(at);
  if (!slotsDirty_) {
    turns.slots.erase(turns.slots.begin() + index);
    turns.behaviours.erase(turns.behaviours.begin() + index);
  }
  scheduledState_[b->scheduledSlot_] &= static_cast<uint8_t>(~inList);
}

// Brings the behaviours scheduled since the last time into their places. (order, sequence)
// is unique, so this is the one order a full sort gives too; a few newcomers are put in
// place one by one instead of sorting the whole list again.
void World::SortTail(std::vector<Scheduled>& list) {
  auto ByOrder = [](const Scheduled& a, const Scheduled& b) {
    return ScheduledBefore(a.order, a.sequence, b.order, b.sequence);
  };
  const auto sortedEnd = std::is_sorted_until(list.begin(), list.end(), ByOrder);
  if (list.end() - sortedEnd > 32) {
    std::sort(list.begin(), list.end(), ByOrder);
    return;
  }
  for (auto it = sortedEnd; it != list.end(); ++it) {
    const Scheduled entry = *it;
    const auto at = std::upper_bound(list.begin(), it, entry, ByOrder);
    std::move_backward(at, it, it + 1);
    *at = entry;
  }
}

void World::SortScheduled() {
  if (!updateListDirty_) return;
  SortTail(updateList_);
  SortTail(lateList_);
  updateListDirty_ = false;
  MirrorSlots();
}

void World::MirrorSlots() {
  auto mirror = [](const std::vector<Scheduled>& list, TurnMirror& turns) {
    turns.slots.resize(list.size());
    turns.behaviours.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      turns.slots[i] = list[i].slot;
      turns.behaviours[i] = list[i].behaviour;
    }
  };
  mirror(updateList_, updateTurns_);
  mirror(lateList_, lateTurns_);
  slotsDirty_ = false;
}

template <uint8_t kAsleep, class Hook>
void World::RunBehaviourList(const std::vector<Scheduled>& list, const TurnMirror& turns, const char* hookName,
                             Hook hook) {
  // Entries are added in the start phase and when a parked behaviour comes back, removed in the
  // destroy phase (a tree freed mid-frame, a failed template's or a cancelled load's, was never
  // started) and when parked here, before the loop. One that comes back while the loop runs
  // goes in its sorted place: after the running entry it gets its turn, before it (its turn
  // passed) it moves the running entry on. The states change as hooks switch behaviours on and
  // off or wake them, and each entry reads its state when its turn comes.
  if (!wentIdle_.empty()) ParkIdle();
  if (slotsDirty_) MirrorSlots();
  runningList_ = &list;
  uint64_t edits = listEdits_;
  const uint8_t* state = scheduledState_.data();
  const uint32_t* slots = turns.slots.data();
  Behaviour* const* behaviours = turns.behaviours.data();
  size_t count = list.size();
  // The behaviour some entries on is fetched while the hooks before it run: its first read is
  // the loop's main cost.
  constexpr size_t kAhead = 8;
  size_t i = 0;
  // After a call out: the arrays again when an entry came back meanwhile.
  auto reread = [&] {
    if (listEdits_ == edits) return;
    edits = listEdits_;
    if (slotsDirty_) MirrorSlots();
    state = scheduledState_.data();
    slots = turns.slots.data();
    behaviours = turns.behaviours.data();
    count = list.size();
    i = runningAt_ + 1;
  };
  while (i < count) {
    // Passes over the entries that do not run in a loop of their own, which calls nothing, so
    // what it reads stays in registers; a sleeper in a frame with marks leaves it to be looked at.
    uint8_t s;
    for (;;) {
      if (i + kAhead < count) __builtin_prefetch(behaviours[i + kAhead]);
      s = state[slots[i]];
      if ((s & (kEnabledCalled | kAsleep)) == kEnabledCalled) break;
      if (kAsleep == kUpdateAsleep && (s & kUpdateAsleep) && AnyMarkedForDestruction()) break;
      if (++i == count) return Finish<kAsleep>();
    }
    Behaviour* b = behaviours[i];
    const size_t at = i++;
    runningAt_ = at;
    if ((s & (kEnabledCalled | kAsleep)) != kEnabledCalled) {
      // A sleeper marked for destruction before its turn would not have run this frame.
      if (b->object_->IsDestroyed()) {
        WakeUpdates(b, clock_.frameCount - 1);
        reread();
      }
      continue;
    }
    if (AnyMarkedForDestruction() && b->object_->IsDestroyed()) continue;
    if constexpr (kAsleep == kUpdateAsleep) updateTurn_ = &list[at];
    Guarded(hookName, b, [&] { hook(b); });
    reread();
  }
  Finish<kAsleep>();
}

// ---------------------------------------------------------------- sleeping behaviours

static_assert((World::kDeltaLogFrames & (World::kDeltaLogFrames - 1)) == 0, "the delta log is indexed by a mask");

int64_t World::LastUpdatedFrame(const Behaviour& b) const {
  const int64_t frame = clock_.frameCount;
  switch (phase_) {
    case FramePhase::Input:
    case FramePhase::Scenes:
    case FramePhase::Start:
    case FramePhase::Fixed:
      return frame - 1;
    case FramePhase::Update: {
      // The list runs in (order, sequence) order: at or before the running entry, its turn came.
      const Scheduled* turn = updateTurn_;
      const bool came = turn && (b.order_ != turn->order ? b.order_ < turn->order : b.sequence_ <= turn->sequence);
      return came ? frame : frame - 1;
    }
    default:  // between frames, or after this frame's update phase
      return frame;
  }
}

void World::SleepUpdates(Behaviour* b, float wakeWithin) {
  if (!b->started_ || !(b->hooks_ & BehaviourTraits::kUpdate) || !b->enabledCalled_ || b->dying_) return;
  if (!(wakeWithin > 0)) return;
  if (b->updatesAsleep_) WakeUpdates(b);
  const int64_t from = LastUpdatedFrame(*b) + 1;
  // The budget counts from the end of the frame before the first one skipped.
  const double since = from > clock_.frameCount ? clock_.scaledTime : frameStartTime_;
  const double deadline = since + wakeWithin;
  // Its turn in this frame is still to come and this frame's delta already spends the budget.
  if (from <= clock_.frameCount && deadline <= clock_.scaledTime) return;
  const uint32_t slot = b->scheduledSlot_;
  Sleeper& sleeper = sleepers_[slot];
  sleeper.behaviour = b;
  sleeper.sleptFrom = from;
  const uint32_t ticket = ++sleeper.ticket;
  scheduledState_[slot] |= kUpdateAsleep;
  b->updatesAsleep_ = true;
  wentIdle_.push_back(b);
  ++updateSleepers_;
  if (std::isfinite(deadline)) {
    if (timeWakeUps_.size() > 2 * updateSleepers_ + 64) DropStaleWakeUps(timeWakeUps_);
    timeWakeUps_.push_back({deadline, slot, ticket});
    std::push_heap(timeWakeUps_.begin(), timeWakeUps_.end());
  }
  if (b->hooks_ & BehaviourTraits::kUpdatesSkipped) {
    if (frameWakeUps_.size() > 2 * updateSleepers_ + 64) DropStaleWakeUps(frameWakeUps_);
    frameWakeUps_.push_back({from + kDeltaLogFrames - 1, slot, ticket});
    std::push_heap(frameWakeUps_.begin(), frameWakeUps_.end());
  }
}

void World::WakeUpdates(Behaviour* b, int64_t through) {
  const uint32_t slot = b->scheduledSlot_;
  Sleeper& sleeper = sleepers_[slot];
  ++sleeper.ticket;
  scheduledState_[slot] &= static_cast<uint8_t>(~kUpdateAsleep);
  b->updatesAsleep_ = false;
  --updateSleepers_;
  const int64_t from = sleeper.sleptFrom;
  if (!(b->hooks_ & BehaviourTraits::kUpdatesSkipped) || through < from) return;
  assert(through - from < kDeltaLogFrames && "a sleeper outlived the delta log");
  const SkippedFrames skipped(deltaLog_.data(), kDeltaLogFrames - 1, from, static_cast<size_t>(through - from + 1));
  Guarded("OnUpdatesSkipped", b, [&] { b->OnUpdatesSkipped(skipped); });
}

void World::SleepLateUpdates(Behaviour* b) {
  if (!b->started_ || !(b->hooks_ & BehaviourTraits::kLateUpdate) || !b->enabledCalled_ || b->dying_) return;
  scheduledState_[b->scheduledSlot_] |= kLateAsleep;
  b->lateUpdatesAsleep_ = true;
  wentIdle_.push_back(b);
}

void World::WakeLateUpdates(Behaviour* b) {
  scheduledState_[b->scheduledSlot_] &= static_cast<uint8_t>(~kLateAsleep);
  b->lateUpdatesAsleep_ = false;
  Readmit(b);
}

void World::WakeDueSleepers() {
  const int64_t frame = clock_.frameCount;
  deltaLog_[static_cast<uint64_t>(frame) & (kDeltaLogFrames - 1)] = clock_.deltaTime;
  // Woken before their turn: caught up on the frames before this one, which they then run.
  auto wake = [&](auto& heap, auto due) {
    while (!heap.empty() && due(heap.front().at)) {
      std::pop_heap(heap.begin(), heap.end());
      const auto w = heap.back();
      heap.pop_back();
      const Sleeper& sleeper = sleepers_[w.slot];
      if (sleeper.ticket == w.ticket && (scheduledState_[w.slot] & kUpdateAsleep)) {
        WakeUpdates(sleeper.behaviour, frame - 1);
        Readmit(sleeper.behaviour);
      }
    }
  };
  wake(frameWakeUps_, [&](int64_t at) { return at <= frame; });
  wake(timeWakeUps_, [&](double at) { return at <= clock_.scaledTime; });
}

template <class When>
void World::DropStaleWakeUps(std::vector<WakeUp<When>>& heap) {
  std::erase_if(heap, [&](const WakeUp<When>& w) { return sleepers_[w.slot].ticket != w.ticket; });
  std::make_heap(heap.begin(), heap.end());
}

void World::RunDestroyPhase() {
  if (pendingDestroy_.empty()) return;
  // Destroying may mark more objects (an OnDestroy that destroys others): loop until quiet.
  while (!pendingDestroy_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(pendingDestroy_);
    for (SceneObject* o : batch) {
      // A child destroyed together with its parent goes with the parent.
      bool ancestorDying = false;
      for (SceneObject* p = o->parent_; p; p = p->parent_)
        if (p->destroyRequested_) ancestorDying = true;
      if (!ancestorDying) FreeObject(o);
    }
  }
}

void World::FreeObject(SceneObject* root) {
  std::vector<SceneObject*> order;  // parents before children
  order.push_back(root);
  for (size_t i = 0; i < order.size(); ++i)
    for (SceneObject* c : order[i]->children_) order.push_back(c);
  // Marked before any hook runs: OnDisable can tell destruction from deactivation
  // (IsDestroyed), and an OnDestroy that destroys a sibling in this tree does not queue
  // it a second time.
  for (SceneObject* o : order) o->destroyRequested_ = true;
  // Switch the tree off first (OnDisable, routines stopped), then OnDestroy children first.
  root->SetActive(false);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    SceneObject* o = *it;
    for (auto& b : o->behaviours_) {
      b->StopAllRoutines();
      if (b->created_) Guarded("OnDestroy", b.get(), [&] { b->OnDestroy(); });
      b->dying_ = true;
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->ObjectFreed(*o);
  }
  // Drop every scheduled reference to the dying behaviours before their memory goes.
  for (SceneObject* o : order)
    for (auto& b : o->behaviours_)
      if (b->scheduledSlot_ != Behaviour::kNoSlot) scheduledState_[b->scheduledSlot_] = kDying;
  auto dyingEntry = [&](const Scheduled& s) { return (scheduledState_[s.slot] & kDying) != 0; };
  std::erase_if(updateList_, dyingEntry);
  std::erase_if(lateList_, dyingEntry);
  slotsDirty_ = true;
  for (SceneObject* o : order)
    for (auto& b : o->behaviours_)
      if (b->scheduledSlot_ != Behaviour::kNoSlot) {
        freeScheduledSlots_.push_back(b->scheduledSlot_);
        b->scheduledSlot_ = Behaviour::kNoSlot;
      }
  std::erase_if(pendingStart_, [](const Behaviour* b) { return b->dying_; });
  std::erase_if(wentIdle_, [](const Behaviour* b) { return b->dying_; });

  if (root->parent_) {
    auto& siblings = root->parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), root));
    root->parent_->RaiseTreeChanges();
    root->parent_->ChildrenChanged();
    if (root->watchesBelow_) root->parent_->RefreshWatchesBelow();
  } else {
    std::erase(roots_, root);
  }
  for (SceneObject* o : order) {
    Slot& slot = slots_[o->handle_.index];
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(o->handle_.index);
    --liveObjects_;
  }
  // Children's unique_ptrs live in their own slots: release them all.
  for (SceneObject* o : order) {
    std::unique_ptr<SceneObject> doomed = std::move(slots_[o->handle_.index].object);
    doomed->children_.clear();
  }
  ++freedCount_;
}

void World::DestroyAllObjects(bool keepKept, const Scene* spare) {
  std::vector<SceneObject*> roots = roots_;
  for (SceneObject* r : roots) {
    if (keepKept && r->keepAcrossLoads_) continue;
    if (spare && r->scene_ == spare) continue;
    FreeObject(r);
  }
}

}  // namespace engine

namespace engine {

void World::WakeTree(SceneObject* root) {
  // The whole tree is walked, inactive parts too, so none of it stays marked as held; an
  // inactive part gets its hooks when it is switched on.
  root->hookHeld_ = false;
  if (root->activeInHierarchy_ && !HooksSuspended(root)) BecameActive(root);
  for (size_t i = 0; i < root->children_.size(); ++i) WakeTree(root->children_[i]);
}

}  // namespace engine

namespace engine {

void World::QueueForWatches(SceneObject* object, uint8_t bits) {
  for (int i = 0; i < TransformWatch::kMaxWatches; ++i)
    if ((bits & (1u << i)) && watches_[i]) watches_[i]->Queue(*object);
}

}  // namespace engine
