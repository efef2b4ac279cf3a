// The few values that survive a reload of "GameScene": what the next match scene should be.
// Menus, the campaign, the match HUD and the debug window write them before a reload; the
// reloaded scene reads them while it starts.
#pragma once

#include <cstdint>

#include "match/shared_enums.h"

struct PermanentDataStorage {
  // Unset keeps the scene's own game mode.
  static inline GameManagerGameMode overrideGameMode = GameManagerGameMode::Unset;
  // Unset keeps the scene's own split layout.
  static inline SplitScreenControllerSplitMode overrideSplitMode = SplitScreenControllerSplitMode::Unset;
  // True: the loaded scene starts a match at once; false: the main menu over a frozen battlefield.
  static inline bool beginGameImmediately = false;
  // The campaign mission whose computer hand side 1 gets in a Singleplayer match; -1 outside
  // the campaign (the computer then plays the default hand).
  static inline int32_t currentMission = 0;

  // Back to the values of a fresh start (tests, and a new run of the sim).
  static void Reset() {
    overrideGameMode = GameManagerGameMode::Unset;
    overrideSplitMode = SplitScreenControllerSplitMode::Unset;
    beginGameImmediately = false;
    currentMission = 0;
  }
};
