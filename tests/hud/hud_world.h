// "GameScene" loaded straight into a match for the HUD and split-screen tests: saves go to a
// folder of the test's own, and the statics that outlive a world start fresh.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/scene/input.h"
#include "profiles/file_io.h"
#include "tests/support/match_sandbox.h"
#include "tests/support/test_world.h"

class HudWorld : public ::testing::Test {
 protected:
  HudWorld() { engine::Input::SetScreenSize(1920, 1080); }
  ~HudWorld() override { world_.reset(); }

  // Builds "GameScene"; its first frame is left to the test.
  void Load() {
    world_.emplace();
    ASSERT_TRUE(world_->LoadScene(GVar::GameScene));
  }
  // Builds "GameScene" and runs its first frame.
  void Start() {
    Load();
    world_->Step();
    ASSERT_NE(GameManager::instance, nullptr);
  }
  Player& Side(int side) { return *GameManager::instance->players[side]; }

  MatchSandbox sandbox_{"hud"};
  std::optional<TestWorld> world_;
};
