// A fresh game world for scene-flow tests: the statics that outlive a world are put back to
// a fresh start, and helpers step the cold start and loads to their end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "menus/loading_screen.h"
#include "platform/scene/application.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "tests/support/test_world.h"

class FlowTest : public ::testing::Test {
 protected:
  // More frames than any load of the game's scenes takes; a load still running then is a fault.
  static constexpr int kFrameLimit = 200;

  FlowTest() {
    PermanentDataStorage::Reset();
    engine::Application::SetTargetFrameRate(-1);
    engine::Application::SetVSyncCount(0);
    engine::Application::SetRunInBackground(false);
  }
  ~FlowTest() override { PermanentDataStorage::Reset(); }

  engine::World& World() { return t.World(); }
  std::string ActiveScene() { return World().Scenes().ActiveScene()->Name(); }

  // Steps until the loading screen has no load running; the frames it took.
  int StepUntilLoaded() {
    int frames = 0;
    while (LoadingScreen::instance && LoadingScreen::instance->IsLoading() && frames < kFrameLimit) {
      t.Step();
      ++frames;
    }
    EXPECT_LT(frames, kFrameLimit) << "the load never ended";
    return frames;
  }

  // The game as it starts: "InitScene", its first frame, the load of the main menu.
  void ColdStart() {
    ASSERT_TRUE(t.LoadScene(GVar::InitScene));
    t.Step();
    StepUntilLoaded();
    ASSERT_EQ(ActiveScene(), GVar::GameScene);
  }

  TestWorld t;
};
