/*
 * Deactivates its own object from OnStart, leaving later activation to others.
 */
#include "effects/disable_object_at_start.h"

#include "platform/scene/scene_object.h"

void DisableObjectAtStart::OnStart() { Object().SetActive(false); }
