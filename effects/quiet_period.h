// The start-up quiet period both effect managers share: their `isEnabled` switch stays off
// for a quarter of a scaled second after a manager is created.
#pragma once

#include "platform/scene/routine.h"

namespace engine {
class World;
}

inline constexpr float kEffectsQuietPeriod = 0.25f;

// Run as a routine of the manager: off now, on again once the wait is over.
inline engine::Routine QuietPeriod(bool& isEnabled) {
  isEnabled = false;
  co_await engine::WaitSeconds{kEffectsQuietPeriod};
  isEnabled = true;
}

// The active scene is complete. A background load builds into a dormant scene that becomes
// active only when finished, so this holds except while a scene is being assembled.
bool ActiveSceneLoaded(engine::World& world);
