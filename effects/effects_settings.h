// What the scene builder hands the effect managers: values that live elsewhere in the game
// (the match start-up data, the split-screen layout) and the seed of the cosmetic stream.
#pragma once

#include <cstdint>
#include <functional>

#include "match/shared_enums.h"

struct EffectsSettings {
  // The reloaded scene starts a match at once (battle music) rather than showing the menu.
  bool beginGameImmediately = false;
  // Seconds a sound clip stays muted after it was played.
  float effectCooldown = 0.1f;
  // The match's final split layout, read by the terrain at its first frame (after match set-up).
  std::function<SplitScreenControllerSplitMode()> splitMode;
  // Seed of the stream that pitch, volume, clip choice and particle counts draw from.
  uint64_t cosmeticSeed = 0x5eed;
};
