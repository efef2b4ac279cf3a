// A decided match as the players see it: side 1's castle has fallen, the slow motion has run
// out and the result screen is up, drawn by the GL renderer offscreen at 1280 x 720. Needs a
// display (./test runs under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/window/desktop_window.h"
#include "scenes/scene_start.h"

using namespace engine;

namespace {

constexpr int kW = 1280, kH = 720;

struct Rgb {
  int r, g, b;
};

}  // namespace

TEST(ResultScreenScreenshot, TheWinnersPanelOverADimmedBattlefieldAndBothBars) {
  const auto data = std::filesystem::temp_directory_path() / "siegeline_result_screenshot_saves";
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
    runtime.GetWorld().RunFrames(60, 1.0f / 60.0f);
    MoraleManager::instance->UpdateMorale(0, MoraleManager::instance->playerMaxMorale[0] * 0.6f);
    GameManager::instance->players[1]->TakeDamage(9999);
    ASSERT_TRUE(MoraleManager::instance->playerLost[1]);
    runtime.GetWorld().RunFrames(180, 1.0f / 60.0f);
    ASSERT_TRUE(MoraleManager::instance->WinScreen->ActiveSelf());

    // Beside the test binary: the temporary folder may be shared with other builds.
    const std::filesystem::path png = "siegeline_result_screen.png";
    ASSERT_TRUE(runtime.GetRenderer().SaveScreenshot(png.string()));
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(runtime.GetRenderer().Backend().ReadPixels(pixels, w, h));
    ASSERT_EQ(w, kW);
    const auto at = [&](int x, int yFromTop) {  // the rows come top first
      const size_t i = (static_cast<size_t>(yFromTop) * kW + x) * 4;
      return Rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // The corner of the sky, under the dim: darker than any open sky.
    const Rgb sky = at(kW / 2, 120);
    EXPECT_LT(sky.r + sky.g + sky.b, 3 * 110);
    // Side 0 won: its panel, a deep shade of its red, fills the middle (between the lines).
    const Rgb panel = at(kW / 2 - 300, kH / 2);
    EXPECT_GT(panel.r, panel.b + 30);
    // The bars: side 0's at 40 % in red from the left, side 1's emptied to its frame.
    const Rgb leftBar = at(40, 98);
    EXPECT_GT(leftBar.r, leftBar.g + 20);
    const Rgb rightBarEnd = at(kW - 40, 98);
    EXPECT_LT(rightBarEnd.b, 90) << "no blue left in the loser's bar";
  }
  PermanentDataStorage::Reset();
}
