// A decided match as the players see it: side 1's castle has fallen, the slow motion has run
// out and the result screen is up. Needs a display (./test runs under Xvfb).
#include <gtest/gtest.h>

#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "tests/support/offscreen_game.h"

TEST(ResultScreenScreenshot, TheWinnersPanelOverADimmedBattlefieldAndBothBars) {
  constexpr int kW = OffscreenGame::kW, kH = OffscreenGame::kH;
  OffscreenGame game("result_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  game.Frames(60);
  MoraleManager& morale = *MoraleManager::instance;
  morale.UpdateMorale(0, morale.playerMaxMorale[0] * 0.6f);
  GameManager::instance->players[1]->TakeDamage(9999);
  ASSERT_TRUE(morale.playerLost[1]);
  game.Frames(180);
  ASSERT_TRUE(morale.WinScreen->ActiveSelf());
  ASSERT_TRUE(game.Capture("siegeline_result_screen.png"));

  // The sky, under the dim: darker than any open sky.
  const Rgb sky = game.At(kW / 2, 120);
  EXPECT_LT(sky.r + sky.g + sky.b, 3 * 110);
  // Side 0 won: its panel, a deep shade of its red, fills the middle.
  const Rgb panel = game.At(kW / 2 - 300, kH / 2);
  EXPECT_GT(panel.r, panel.b + 30);
  // The bars: side 0's at 40 % in red from the left, side 1's emptied to its frame.
  const Rgb leftBar = game.At(40, 98);
  EXPECT_GT(leftBar.r, leftBar.g + 20);
  const Rgb rightBarEnd = game.At(kW - 40, 98);
  EXPECT_LT(rightBarEnd.b, 90) << "no blue left in the loser's bar";
}
