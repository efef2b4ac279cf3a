// Squads of both sides on the battlefield, and a knight charge, drawn by the GL renderer
// offscreen: the bodies show their side's colour. Needs a display (./test runs under Xvfb); the picture is left in the
// temporary folder as siegeline_units.png.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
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
#include "units/unit.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

// Saves the frame as `name` in the temporary folder and returns the colour drawn at a world
// point, as red, green, blue, alpha.
std::array<uint8_t, 4> SaveAndReadAt(Runtime& runtime, const char* name, Vec3 point) {
  constexpr int kW = OffscreenGame::kW, kH = OffscreenGame::kH;
  const auto png = std::filesystem::temp_directory_path() / name;
  EXPECT_TRUE(runtime.GetRenderer().SaveScreenshot(png.string()));
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  EXPECT_TRUE(runtime.GetRenderer().Backend().ReadPixels(pixels, w, h));
  const Camera* camera = runtime.GetWorld().FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>();
  const Vec3 s = camera->WorldToScreenPoint(point, kW, kH);
  const size_t i = (static_cast<size_t>(kH - 1 - static_cast<int>(s.y)) * kW + static_cast<int>(s.x)) * 4;
  if (s.x < 0 || s.y < 0 || s.x >= kW || s.y >= kH || i + 3 >= pixels.size()) {
    ADD_FAILURE() << "off screen at " << s.x << ", " << s.y;
    return {};
  }
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// A match drawn offscreen, two frames in; skipped where there is no display or GL.
class UnitsScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
    ASSERT_TRUE(game.Started());
    game.GetRuntime().GetWorld().RunFrames(2, 1.0f / 60.0f);
  }
  OffscreenGame game{"units_screenshot"};
};

}  // namespace

TEST_F(UnitsScreenshot, SquadsOfBothSidesWalkTheLanesInTheirColours) {
  Runtime& runtime = game.GetRuntime();
  World& world = runtime.GetWorld();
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

  // The giant's belly is in its side's colour: red outweighs blue for side 0.
  const auto rgba = SaveAndReadAt(runtime, "siegeline_units.png", giant->Object().Position() + Vec3{0, 1.3f, 0});
  EXPECT_GT(rgba[0], rgba[2] + 40);
}

// A line of knights charging into a crowd of enemy grunts: the horses run the grunts over and
// the knights strike in passing; left as siegeline_knight_charge.png.
TEST_F(UnitsScreenshot, AKnightChargeRunsIntoTheEnemyCrowd) {
  Runtime& runtime = game.GetRuntime();
  World& world = runtime.GetWorld();
  const GameContent& content = *GameManager::instance->Content();
  UnitSpawner& knights = *GameManager::instance->players[0]->unitSpawner;
  UnitSpawner& grunts = *GameManager::instance->players[1]->unitSpawner;
  std::vector<Unit*> riders;
  for (int i = 0; i < 5; ++i)
    riders.push_back(knights.SpawnSingleUnit(content.GetCard(CardId::Card_Knight), {-5.5f, 0, -2.4f + 1.2f * i}));
  for (int i = 0; i < 12; ++i)
    grunts.SpawnSingleUnit(content.GetCard(CardId::Card_Grunt), {-1.2f + 0.7f * (i % 3), 0, -2.2f + 0.4f * i});
  world.RunFrames(110, 1.0f / 60.0f);

  // The knight nearest the camera (the grunts stand behind him) is in side 0's colour: red
  // outweighs blue.
  const Unit& knight = *riders[0];
  ASSERT_NE(dynamic_cast<const Knight*>(&knight), nullptr);
  const auto rgba = SaveAndReadAt(runtime, "siegeline_knight_charge.png", knight.Object().Position() + Vec3{0, 0.5f, 0});
  EXPECT_GT(rgba[0], rgba[2] + 40);
}
