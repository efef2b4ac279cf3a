/*
 * Treats a missing active scene like a dormant one: not loaded.
 */
#include "effects/quiet_period.h"

#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"

bool ActiveSceneLoaded(engine::World& world) {
  const engine::Scene* scene = world.Scenes().ActiveScene();
  return scene && !scene->Dormant();
}
