// Stretches the terrain along the battlefield for the side-by-side layout, whose cameras see
// a longer field, keeping the ground texture's density. Children 0 and 1 carry the ground.
#pragma once

#include <functional>

#include "match/shared_enums.h"
#include "platform/scene/behaviour.h"

class TerrainScaler : public engine::Behaviour {
 public:
  // Its first frame must follow the match set-up, which settles the split mode: GameManager
  // runs at a lower order than this (any order below 200 does).
  static constexpr int kExecutionOrder = 200;
  // The terrain's length in world units without the added play area.
  static constexpr float kTerrainLength = 74;

  // The match's split layout, read at the first frame. The scene builder binds it to where
  // the mode lives (the split-screen controller's instance once it exists); unbound reads as None.
  std::function<SplitScreenControllerSplitMode()> splitMode;

  explicit TerrainScaler(std::function<SplitScreenControllerSplitMode()> mode = {}) : splitMode(std::move(mode)) {}

  void OnStart() override;
};
