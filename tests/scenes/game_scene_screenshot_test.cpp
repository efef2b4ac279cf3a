// "GameScene" as the player first sees a match: drawn by the GL renderer offscreen at
// 1280 x 720 after two seconds of frames. Needs a display (./test runs under Xvfb).
#include <gtest/gtest.h>

#include "match/game_manager.h"
#include "match/player.h"
#include "platform/render/camera.h"
#include "scenes/battlefield_names.h"
#include "tests/support/offscreen_game.h"

using namespace engine;

TEST(GameSceneScreenshot, BothCastlesTheGroundAndTheSkyAreInThePicture) {
  constexpr int kW = OffscreenGame::kW, kH = OffscreenGame::kH;
  OffscreenGame game("game_scene_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  game.Frames(120);
  // Beside the test binary: the temporary folder may be shared with other builds.
  ASSERT_TRUE(game.Capture("siegeline_gamescene.png"));
  // From the bottom-left, as the camera projects.
  const auto at = [&](Vec2 p) { return game.At(static_cast<int>(p.x), kH - 1 - static_cast<int>(p.y)); };
  const Camera* camera = game.GetRuntime().GetWorld().FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>();
  const auto project = [&](Vec3 world) {
    const Vec3 s = camera->WorldToScreenPoint(world, kW, kH);
    return Vec2{s.x, s.y};
  };
  const Rgb sky = at({kW / 2.0f, kH - 5.0f});
  EXPECT_GT(sky.b, sky.r);  // blue sky
  const Rgb ground = at({kW / 2.0f, 5});
  EXPECT_GT(ground.g, ground.b);  // grass
  for (int side = 0; side < 2; ++side) {
    const Player* player = GameManager::instance->players[side];
    // Every floor's top anchor lies inside the picture, and the tower's wall is stone grey.
    for (int anchor : {0, 4, 7, 9}) {
      const Vec2 p = project(player->shootPositions[anchor]->Position());
      EXPECT_GT(p.x, 0);
      EXPECT_LT(p.x, kW);
      EXPECT_GT(p.y, 0);
      EXPECT_LT(p.y, kH);
    }
    const Vec3 tower = player->shootPositions[9]->Position() - Vec3{0, 0.6f, 0};
    const Rgb wall = at(project(tower + player->Object().Right() * 0.3f));
    EXPECT_NEAR(wall.r, wall.g, 40) << "side " << side;
    EXPECT_NEAR(wall.g, wall.b, 40) << "side " << side;
  }
}
