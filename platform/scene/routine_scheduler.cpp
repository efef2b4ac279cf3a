#include "platform/scene/routine_scheduler.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {

namespace routine_detail {
double ScaledNow() {
  World* w = World::Current();
  return w ? w->GetClock().scaledTime : 0.0;
}
double UnscaledNow() {
  World* w = World::Current();
  return w ? w->GetClock().unscaledTime : 0.0;
}
int64_t FrameNow() {
  World* w = World::Current();
  return w ? w->GetClock().frameCount : 0;
}
}  // namespace routine_detail

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(entries_.size());
    entries_.push_back({});
  }
  Entry& e = entries_[index];
  e.owner = owner;
  e.root = h;
  e.current = h;
  e.active = true;
  e.resuming = false;
  e.stopRequested = false;
  e.startFrame = routine_detail::FrameNow();
  ++running_;
  if (owner) ++owner->routineCount_;
  RoutineHandle handle{index, e.generation};
  Resume(index);  // runs to the first wait, as a plain call would
  return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return handle.index < entries_.size() && entries_[handle.index].active &&
         entries_[handle.index].generation == handle.generation && !entries_[handle.index].stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Entry& e = entries_[handle.index];
  if (e.resuming) {
    e.stopRequested = true;  // freed when its resume returns
    return;
  }
  Free(handle.index);
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
  for (uint32_t i = 0; i < entries_.size() && owner->routineCount_ > 0; ++i) {
    Entry& e = entries_[i];
    if (!e.active || e.owner != owner) continue;
    if (e.resuming)
      e.stopRequested = true;
    else
      Free(i);
  }
}

void RoutineScheduler::Free(uint32_t index) {
  Entry& e = entries_[index];
  if (!e.active) return;
  // Destroy from the innermost awaited routine out to the root.
  Routine::Handle h = e.current;
  while (h) {
    Routine::Handle parent = h.promise().parent;
    h.destroy();
    h = parent;
  }
  if (e.owner && e.owner->routineCount_ > 0) --e.owner->routineCount_;
  if (e.wait == WaitKind::EndOfFrame) --endOfFrameWaits_;
  uint32_t generation = e.generation + 1;
  e = Entry{};
  e.generation = generation == 0 ? 1 : generation;  // 0 means "no routine"
  free_.push_back(index);
  --running_;
}

void RoutineScheduler::Resume(uint32_t index) {
  for (;;) {
    Routine::Handle h = entries_[index].current;
    entries_[index].resuming = true;
    h.promise().wait = WaitKind::None;
    h.resume();
    // `entries_` may have grown inside the resume: index again.
    Entry& e = entries_[index];
    e.resuming = false;
    if (e.stopRequested) {
      Free(index);
      return;
    }
    Routine::promise_type& p = h.promise();
    if (p.done) {
      if (p.error) {
        try {
          std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
          Log::Error(std::string("A routine stopped with an exception: ") + ex.what(),
                     e.owner ? &e.owner->Object() : nullptr);
        } catch (...) {
          Log::Error("A routine stopped with an unknown exception", e.owner ? &e.owner->Object() : nullptr);
        }
      }
      Routine::Handle parent = p.parent;
      if (!parent) {
        Free(index);  // the root finished
        return;
      }
      h.destroy();
      parent.promise().child = {};
      e.current = parent;
      continue;  // the awaiting routine goes on at once
    }
    if (p.wait == WaitKind::Child) {
      if (!p.child) {
        p.wait = WaitKind::None;
        continue;  // awaited an empty routine: go on
      }
      e.current = p.child;
      continue;  // the child runs at once up to its first wait
    }
    e.startFrame = routine_detail::FrameNow();  // the frame of this suspension
    if (e.wait == WaitKind::EndOfFrame) --endOfFrameWaits_;
    if (p.wait == WaitKind::EndOfFrame) ++endOfFrameWaits_;
    e.wait = p.wait;
    e.waitUntil = p.waitUntil;
    e.waitFrame = p.waitFrame;
    return;
  }
}

bool RoutineScheduler::Ready(const Entry& e, int64_t frame, double scaled, double unscaled) {
  switch (e.wait) {
    case WaitKind::Frame: return frame > e.waitFrame;
    case WaitKind::ScaledSeconds: return scaled >= e.waitUntil;
    case WaitKind::UnscaledSeconds: return unscaled >= e.waitUntil;
    case WaitKind::None: return true;
    default: return false;
  }
}

void RoutineScheduler::ResumeTimed(int64_t frame, double scaledTime, double unscaledTime) {
  // Routines started during this pass ran up to their first wait already and cannot be
  // due before the next frame.
  size_t count = entries_.size();
  for (uint32_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    if (!e.active || e.resuming) continue;
    // Nothing resumes in the frame it suspended in: a zero wait lasts until the next frame.
    if (e.startFrame >= frame) continue;
    // A marked owner's routines wait to go with it in the destroy phase.
    if (Ready(e, frame, scaledTime, unscaledTime) && !OwnerMarked(e)) Resume(i);
  }
}

void RoutineScheduler::ResumeEndOfFrame() {
  if (endOfFrameWaits_ == 0) return;
  size_t count = entries_.size();
  for (uint32_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    if (!e.active || e.resuming) continue;
    if (e.wait == WaitKind::EndOfFrame && !OwnerMarked(e)) Resume(i);
  }
}

bool RoutineScheduler::OwnerMarked(const Entry& e) const {
  // The world's own answer first: it spares a look at every owner in frames with no marks.
  return world_ && world_->AnyMarkedForDestruction() && e.owner && e.owner->object_ &&
         e.owner->object_->IsDestroyed();
}

void RoutineScheduler::Clear() {
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].active) Free(i);
}

}  // namespace engine
