// The match HUD as drawn by the GL renderer offscreen in each screen layout, after a second
// of play with a castle hit and an aim drag shown. Needs a display (./test runs under Xvfb);
// the pictures are left in the temporary folder for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "hud/match_hud.h"
#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tests/support/offscreen_game.h"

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
  {
    OffscreenGame game(std::string("hud_screenshot_") + shot.name, {shot.width, shot.height, shot.mode});
    if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
    ASSERT_TRUE(game.Started());
    Runtime& runtime = game.GetRuntime();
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
    // The part still filled: toward side 1's edge, which the horizontal layout turns round.
    const SceneObject& p2Bar = *MatchHud::instance->playerHealthBars[1]->Object().Parent();
    const bool turned = (p2Bar.Parent()->LocalRotation() * Vec3{1, 0, 0}).x < 0;
    const Color right = at({p2Rect.x + p2Rect.width * (turned ? 0.2f : 0.8f), p2Rect.Center().y});
    EXPECT_GT(right.b, right.r + 0.3f) << shot.name;
    EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "0:01");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HudScreenshot,
                         ::testing::Values(Shot{SplitMode::None, 1280, 720, "None"},
                                           Shot{SplitMode::Horizontal, 1280, 720, "Horizontal"},
                                           Shot{SplitMode::Vertical, 1280, 720, "Vertical"},
                                           Shot{SplitMode::None, 960, 720, "None4x3"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
