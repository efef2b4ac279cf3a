/*
 * Adds each frame's turn to the current local angles, storing none itself.
 */
#include "effects/rotator.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"

void Rotator::OnUpdate() {
  Object().SetLocalEulerAngles(Object().LocalEulerAngles() + rotateAmount * engine::Time::UnscaledDeltaTime());
}
