// Squads of both sides on the battlefield, drawn by the GL renderer offscreen: the bodies show
// their side's colour. Needs a display (./test runs under Xvfb); the picture is left in the
// temporary folder as siegeline_units.png.
#include <gtest/gtest.h>

#include <filesystem>

#include "match/game_content.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/battlefield_names.h"
#include "tests/support/offscreen_game.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

TEST(UnitsScreenshot, SquadsOfBothSidesWalkTheLanesInTheirColours) {
  constexpr int kW = OffscreenGame::kW, kH = OffscreenGame::kH;
  OffscreenGame game("units_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  Runtime& runtime = game.GetRuntime();
  World& world = runtime.GetWorld();
  world.RunFrames(2, 1.0f / 60.0f);
  const GameContent& content = *GameManager::instance->Content();
  for (int side = 0; side < 2; ++side) {
    UnitSpawner& spawner = *GameManager::instance->players[side]->unitSpawner;
    spawner.SpawnUnits(content.GetCard(CardId::Card_Grunt), side ? 3 : 1);
    spawner.SpawnUnits(content.GetCard(CardId::Card_Archer), side ? 1 : 3);
    spawner.SpawnUnits(content.GetCard(CardId::Card_Knight), 2);
    spawner.SpawnUnits(content.GetCard(CardId::Card_Giant), side ? 0 : 4);
  }
  world.RunFrames(240, 1.0f / 60.0f);
  // One hurt and one fallen unit, to show the bar and the death pose.
  Unit* giant = GameManager::instance->players[0]->unitSpawner->SpawnSingleUnit(content.GetCard(CardId::Card_Giant),
                                                                              {-4, 0, -1.5f});
  giant->TakeDamage(30, true, false);
  Unit* grunt = GameManager::instance->players[1]->unitSpawner->SpawnSingleUnit(content.GetCard(CardId::Card_Grunt),
                                                                              {3, 0, 1.5f});
  grunt->DeathActions(false);
  world.RunFrames(40, 1.0f / 60.0f);

  const auto png = std::filesystem::temp_directory_path() / "siegeline_units.png";
  ASSERT_TRUE(runtime.GetRenderer().SaveScreenshot(png.string()));
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(runtime.GetRenderer().Backend().ReadPixels(pixels, w, h));
  const Camera* camera = world.FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>();
  // The giant's belly is in its side's colour: red outweighs blue for side 0.
  const Vec3 s = camera->WorldToScreenPoint(giant->Object().Position() + Vec3{0, 1.3f, 0}, kW, kH);
  const size_t i = (static_cast<size_t>(kH - 1 - static_cast<int>(s.y)) * kW + static_cast<int>(s.x)) * 4;
  EXPECT_GT(pixels[i], pixels[i + 2] + 40) << "at " << s.x << ", " << s.y;
}
