// A line of knights charging into a crowd of enemy grunts, drawn by the GL renderer offscreen:
// the horses run the grunts over and the knights strike in passing. Needs a display (./test
// runs under Xvfb); the picture is left in the temporary folder as siegeline_knight_charge.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "match/game_content.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/battlefield_names.h"
#include "tests/support/offscreen_game.h"
#include "units/knight.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

TEST(KnightScreenshot, AKnightChargeRunsIntoTheEnemyCrowd) {
  constexpr int kW = OffscreenGame::kW, kH = OffscreenGame::kH;
  OffscreenGame game("knight_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  Runtime& runtime = game.GetRuntime();
  World& world = runtime.GetWorld();
  world.RunFrames(2, 1.0f / 60.0f);
  const GameContent& content = *GameManager::instance->Content();
  UnitSpawner& knights = *GameManager::instance->players[0]->unitSpawner;
  UnitSpawner& grunts = *GameManager::instance->players[1]->unitSpawner;
  std::vector<Unit*> riders;
  for (int i = 0; i < 5; ++i)
    riders.push_back(knights.SpawnSingleUnit(content.GetCard(CardId::Card_Knight), {-5.5f, 0, -2.4f + 1.2f * i}));
  for (int i = 0; i < 12; ++i)
    grunts.SpawnSingleUnit(content.GetCard(CardId::Card_Grunt), {-1.2f + 0.7f * (i % 3), 0, -2.2f + 0.4f * i});
  world.RunFrames(110, 1.0f / 60.0f);

  const auto png = std::filesystem::temp_directory_path() / "siegeline_knight_charge.png";
  ASSERT_TRUE(runtime.GetRenderer().SaveScreenshot(png.string()));
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(runtime.GetRenderer().Backend().ReadPixels(pixels, w, h));
  const Camera* camera = world.FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>();
  // The middle knight's body is in side 0's colour: red outweighs blue.
  const Unit& knight = *riders[2];
  ASSERT_NE(dynamic_cast<const Knight*>(&knight), nullptr);
  const Vec3 s = camera->WorldToScreenPoint(knight.Object().Position() + Vec3{0, 0.5f, 0}, kW, kH);
  const size_t i = (static_cast<size_t>(kH - 1 - static_cast<int>(s.y)) * kW + static_cast<int>(s.x)) * 4;
  EXPECT_GT(pixels[i], pixels[i + 2] + 40) << "at " << s.x << ", " << s.y;
}
