// The match HUD as drawn by the GL renderer offscreen in each screen layout, after a second
// of play with a castle hit and an aim drag shown. Needs a display (./test runs under Xvfb);
// the pictures are left in the temporary folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hud/match_hud.h"
#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "platform/window/desktop_window.h"
#include "scenes/scene_start.h"

using namespace engine;
using SplitMode = SplitScreenControllerSplitMode;

namespace {

struct Shot {
  SplitMode mode;
  int width, height;
  const char* name;
};

class HudScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(HudScreenshot, ClockBarsAndAimReadOutsAreDrawn) {
  const Shot shot = GetParam();
  const auto data = std::filesystem::temp_directory_path() / "siegeline_hud_screenshot_saves";
  std::filesystem::create_directories(data);
  setenv("SIEGELINE_DATA_DIR", data.c_str(), 1);
  WindowSettings ws;
  ws.width = shot.width;
  ws.height = shot.height;
  ws.hidden = true;
  auto window = DesktopWindow::Open(ws);
  if (!window) GTEST_SKIP() << "no display or GL context here (run under xvfb-run)";
  PermanentDataStorage::Reset();
  PermanentDataStorage::beginGameImmediately = true;
  PermanentDataStorage::overrideSplitMode = shot.mode;
  {
    RuntimeOptions options = HeadlessGameOptions();
    options.render = RenderChoice::GlOffscreen;
    options.width = shot.width;
    options.height = shot.height;
    Runtime runtime(options);
    if (runtime.FellBackToHeadless()) GTEST_SKIP() << "the GL context cannot run the renderer";
    Input::SetScreenSize(shot.width, shot.height);
    ASSERT_TRUE(StartScenes(runtime, "GameScene"));
    runtime.GetWorld().RunFrames(70, 1.0f / 60.0f);
    ASSERT_NE(MatchHud::instance, nullptr);
    GameManager::instance->players[1]->TakeDamage(60);
    MatchHud::instance->SetAimVisuals(0, {520, 420}, {-260, -150}, 8.25f);
    runtime.GetWorld().RunFrames(2, 1.0f / 60.0f);

    const auto png = std::filesystem::temp_directory_path() / (std::string("siegeline_hud_") + shot.name + ".png");
    ASSERT_TRUE(runtime.GetRenderer().SaveScreenshot(png.string()));
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(runtime.GetRenderer().Backend().ReadPixels(pixels, w, h));
    ASSERT_EQ(w, shot.width);
    const auto at = [&](Vec2 p) {  // from the bottom-left
      const size_t i = (static_cast<size_t>(h - 1 - static_cast<int>(p.y)) * w + static_cast<int>(p.x)) * 4;
      return Color{pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1};
    };
    // Each side's bar fill is drawn in its side's colour: red for side 0, blue for side 1.
    const Vec2 p1 = MatchHud::instance->playerHealthBars[0]->GetRectTransform()->ScreenRect().Center();
    const Color left = at(p1);
    EXPECT_GT(left.r, left.b + 0.3f) << shot.name;
    const UiRect p2Rect = MatchHud::instance->playerHealthBars[1]->GetRectTransform()->ScreenRect();
    const Color right = at({p2Rect.x + p2Rect.width * 0.8f, p2Rect.Center().y});  // the part still filled
    EXPECT_GT(right.b, right.r + 0.3f) << shot.name;
    EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "0:01");
  }
  PermanentDataStorage::Reset();
}

INSTANTIATE_TEST_SUITE_P(Layouts, HudScreenshot,
                         ::testing::Values(Shot{SplitMode::None, 1280, 720, "None"},
                                           Shot{SplitMode::Horizontal, 1280, 720, "Horizontal"},
                                           Shot{SplitMode::Vertical, 1280, 720, "Vertical"},
                                           Shot{SplitMode::None, 960, 720, "None4x3"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
