/*
 * Counts down by frame time and deactivates the object once below zero, not at zero.
 */
#include "effects/disable_timer.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"

void DisableTimer::OnUpdate() {
  timer -= engine::Time::DeltaTime();
  if (timer < 0) Object().SetActive(false);
}
