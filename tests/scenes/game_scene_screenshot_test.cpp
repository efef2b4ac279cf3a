// "GameScene" as the player first sees a match: drawn by the GL renderer offscreen at
// 1280 x 720 after two seconds of frames. Needs a display (./test runs under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "match/game_manager.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/window/desktop_window.h"
#include "scenes/battlefield_names.h"
#include "scenes/scene_start.h"

using namespace engine;

namespace {

constexpr int kW = 1280, kH = 720;

struct Rgb {
  int r, g, b;
};

}  // namespace

TEST(GameSceneScreenshot, BothCastlesTheGroundAndTheSkyAreInThePicture) {
  const auto data = std::filesystem::temp_directory_path() / "siegeline_screenshot_saves";
  std::filesystem::create_directories(data);
  setenv("SIEGELINE_DATA_DIR", data.c_str(), 1);
  WindowSettings ws;
  ws.width = kW;
  ws.height = kH;
  ws.hidden = true;
  auto window = DesktopWindow::Open(ws);
  if (!window) GTEST_SKIP() << "no display or GL context here (run under xvfb-run)";
  PermanentDataStorage::Reset();
  PermanentDataStorage::beginGameImmediately = true;
  {
    RuntimeOptions options = HeadlessGameOptions();
    options.render = RenderChoice::GlOffscreen;
    options.width = kW;
    options.height = kH;
    Runtime runtime(options);
    if (runtime.FellBackToHeadless()) GTEST_SKIP() << "the GL context cannot run the renderer";
    Input::SetScreenSize(kW, kH);
    ASSERT_TRUE(StartScenes(runtime, "GameScene"));
    runtime.GetWorld().RunFrames(120, 1.0f / 60.0f);

    const auto png = std::filesystem::temp_directory_path() / "siegeline_gamescene.png";
    ASSERT_TRUE(runtime.GetRenderer().SaveScreenshot(png.string()));
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(runtime.GetRenderer().Backend().ReadPixels(pixels, w, h));
    ASSERT_EQ(w, kW);
    const auto at = [&](Vec2 p) {  // from the bottom-left, as the camera projects
      const size_t i = (static_cast<size_t>(kH - 1 - static_cast<int>(p.y)) * kW + static_cast<int>(p.x)) * 4;
      return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const Camera* camera = runtime.GetWorld().FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>();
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
  PermanentDataStorage::Reset();
}
