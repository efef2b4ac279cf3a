// The flyers and the shield drawn by the GL renderer offscreen: a dragon breathing fire on an
// enemy squad, and a side-1 mage's shield turning a volley of arrows back. Needs a display
// (./test runs under Xvfb); the pictures are left in the temporary folder as
// siegeline_dragon_breath.png and siegeline_shield.png.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "ballistics/projectile.h"
#include "match/game_content.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/projectile_data.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/battlefield_names.h"
#include "tests/support/offscreen_game.h"
#include "units/dragon.h"
#include "units/mage.h"
#include "units/object_pooler.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

// Goes through the side's own spawner, so the match must be running: GameManager::instance and its
// players are read directly.
Unit* Spawn(CardId card, int side, Vec3 at) {
  const GameContent& content = *GameManager::instance->Content();
  Unit* unit = GameManager::instance->players[side]->unitSpawner->SpawnSingleUnit(content.GetCard(card), at);
  unit->currentMovementSpeed = 0;
  // Long enough to outlast the few hundred frames of a test, so the unit neither dodges nor
  // parries in the picture.
  unit->dodgeCooldownTimer = unit->parryCooldownTimer = 1000;
  return unit;
}

// Pixels in a square around `centre` (screen, y from the bottom) that `match` accepts.
template <class Match>
int CountAround(const OffscreenGame& game, Vec3 centre, int half, Match match) {
  int count = 0;
  // The square is 2 * half + 1 pixels wide, so a half of 60 scans 121 by 121, and pixels off the
  // picture are skipped. Screen y counts up from the bottom while At takes rows from the top, so y
  // 0 reads row kH - 1.
  for (int y = static_cast<int>(centre.y) - half; y <= static_cast<int>(centre.y) + half; ++y)
    for (int x = static_cast<int>(centre.x) - half; x <= static_cast<int>(centre.x) + half; ++x)
      if (x >= 0 && y >= 0 && x < OffscreenGame::kW && y < OffscreenGame::kH &&
          match(game.At(x, OffscreenGame::kH - 1 - y)))
        ++count;
  return count;
}

const Camera& MainCamera(World& world) {
  return *world.FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>();
}

TEST(AirScreenshot, ADragonBreathesFireOnAnEnemySquad) {
  OffscreenGame game("dragon_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  World& world = game.GetRuntime().GetWorld();
  game.Frames(2);
  auto* dragon = dynamic_cast<Dragon*>(Spawn(CardId::Card_Dragon, 0, {-7, 0, 0}));
  ASSERT_NE(dragon, nullptr);
  // Just short of 0.9 of the curve, where the glide window opens, so the test need not wait for
  // most of a weave.
  dragon->xCurveTimer = 0.89f * dragon->xCurveTime;
  game.Frames(1);
  // Measured after the frame above, which has moved the dragon to its new place on the curve.
  const float ahead = dragon->Object().Position().x + 8;
  // Six grunts in two columns, 8 and 9.2 ahead of the dragon, give the glide enemies to aim at.
  for (float z : {-0.8f, 0.0f, 0.8f})
    for (float dx : {0.0f, 1.2f}) Spawn(CardId::Card_Grunt, 1, {ahead + dx, 0, z});
  // The wait is bounded: a dragon that never glides fails the next assertion instead of hanging
  // the test. That assertion looks at the breath itself, because a glide can also start without
  // fire.
  for (int i = 0; i < 120 && !dragon->glideAttackActive; ++i) game.Frames(1);
  ASSERT_TRUE(dragon->breathParticles->IsPlaying());
  game.Frames(40);
  const auto png = std::filesystem::temp_directory_path() / "siegeline_dragon_breath.png";
  ASSERT_TRUE(game.Capture(png));
  // Fire between the mouth and the ground it aims at.
  const Vec3 mid = (dragon->shootPos->Position() + dragon->targetPos) * 0.5f;
  const Vec3 s = MainCamera(world).WorldToScreenPoint(mid, OffscreenGame::kW, OffscreenGame::kH);
  // Strong red, middling green and little blue count as fire: (230, 120, 40) passes, a near-white
  // (255, 240, 200) does not. More than 40 of the 14641 pixels must match.
  const int fiery = CountAround(game, s, 60, [](Rgb p) { return p.r > 180 && p.g > 60 && p.g < 210 && p.b < 110; });
  EXPECT_GT(fiery, 40) << "around " << s.x << ", " << s.y;
}

TEST(AirScreenshot, AMagesShieldTurnsAVolleyOfArrowsBack) {
  OffscreenGame game("shield_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  World& world = game.GetRuntime().GetWorld();
  game.Frames(2);
  auto* mage = dynamic_cast<Mage*>(Spawn(CardId::Card_Mage, 1, {3, 0, 0}));
  ASSERT_NE(mage, nullptr);
  // Nearly run out, so the mage does not sit through a full cooldown before casting.
  mage->castingCooldownTimer = 0.001f;
  game.Frames(2);
  for (int i = 0; i < 200 && !mage->deflect.deflectTransform->ActiveSelf(); ++i) game.Frames(1);
  ASSERT_TRUE(mage->deflect.deflectTransform->ActiveSelf());
  // Static because the arrows are given its address and must find it valid for as long as they use
  // it.
  static const ProjectileData data = [] {
    ProjectileData d;
    d.projectileId = ProjectileId::CastleArrow;
    d.damageToUnitsRange = d.damageToCastleRange = {1, 1};
    return d;
  }();
  std::vector<Projectile*> arrows;
  // The arrows are staggered so that they meet the shield at different places: number 5 starts at
  // x -3.25, height 0.8, z 0.55.
  for (int i = 0; i < 8; ++i) {
    SceneObject* copy = ObjectPooler::instance->GetPooledObject(ObjectPooler::Type::Projectile,
                                                                static_cast<int32_t>(ProjectileId::CastleArrow));
    copy->SetPosition({-4.0f + 0.15f * static_cast<float>(i), 0.6f + 0.2f * static_cast<float>(i % 4),
                       -1.2f + 0.35f * static_cast<float>(i)});
    auto* arrow = copy->GetBehaviour<Projectile>();
    arrow->InitializeProjectile(0, {8.5f, 1.5f, 0}, &data, false);
    arrows.push_back(arrow);
  }
  game.Frames(50);
  const auto png = std::filesystem::temp_directory_path() / "siegeline_shield.png";
  ASSERT_TRUE(game.Capture(png));
  int turned = 0;
  // Each arrow set out at x velocity 8.5, so a negative one after a deflection means it is flying
  // back. Half of the eight are enough.
  for (const Projectile* a : arrows) turned += a->deflectCount > 0 && a->currentVelocity.x < 0;
  EXPECT_GE(turned, 4);
  // Side 1's shield shows its recoloured (red-leaning) tint over the lane.
  const Vec3 top = mage->deflect.deflectTransform->Position() + Vec3{0, 1.6f, 0};
  const Vec3 s = MainCamera(world).WorldToScreenPoint(top, OffscreenGame::kW, OffscreenGame::kH);
  // Red must exceed blue by more than 20, so (120, 90, 95) counts and a neutral grey does not.
  const int tinted = CountAround(game, s, 20, [](Rgb p) { return p.r > p.b + 20; });
  EXPECT_GT(tinted, 100) << "around " << s.x << ", " << s.y;
}

}  // namespace
