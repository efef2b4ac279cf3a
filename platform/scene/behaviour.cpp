/*
 * Forwards a behaviour's enabling, sleeping and routine calls to the world that owns the
 * schedules, reached through the attached object. Most calls tolerate a behaviour that has no
 * object yet by doing nothing.
 */
#include "platform/scene/behaviour.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {

World& Behaviour::GetWorld() const { return object_->GetWorld(); }

bool Behaviour::IsActiveAndEnabled() const { return enabled_ && object_ && object_->ActiveInHierarchy(); }

void Behaviour::SetEnabled(bool enabled) {
  // Setting the same value again must not reach the world as a second enable or disable.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before attachment only the flag changes.
  if (!object_) return;
  object_->RaiseTreeChanges();
  if (enabled)
    object_->GetWorld().EnableBehaviour(this);
  else
    object_->GetWorld().DisableBehaviour(this);
}

void Behaviour::SleepUpdates(float wakeWithin) {
  if (object_) object_->GetWorld().SleepUpdates(this, wakeWithin);
}

// WakeUpdates calls this only when the asleep bit is set, hence no object check.
void Behaviour::WakeUpdatesNow() { object_->GetWorld().WakeAndReadmit(this); }

void Behaviour::SleepLateUpdates() {
  if (object_) object_->GetWorld().SleepLateUpdates(this);
}

void Behaviour::WakeLateUpdatesNow() { object_->GetWorld().WakeLateUpdates(this); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!object_ || !object_->ActiveInHierarchy() || dying_) return {};
  return object_->GetWorld().Routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) {
  if (object_) object_->GetWorld().Routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
  if (object_ && routineCount_ > 0) object_->GetWorld().Routines().StopAll(this);
}

}  // namespace engine
