/*
 * Keeps a running angle, read once at start, that overwrites the object's rotation each frame.
 */
#include "effects/rotate.h"

#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"

void Rotate::OnStart() { angle = Object().EulerAngles(); }

void Rotate::OnUpdate() {
  angle.y += kDegreesPerSecond * engine::Time::DeltaTime();
  Object().SetEulerAngles(angle);
}
