// The dragon over the real battlefield: its weave, the glide and the burning ground, the duel
// with an enemy dragon, the fall and the crush, the shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "match/attack_data_ranged.h"
#include "match/player.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "tests/units/air_world.h"
#include "units/dragon.h"
#include "units/unit.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

bool Listed(const Player& side, const Unit* unit) {
  return std::find(side.activeFlyingUnits.begin(), side.activeFlyingUnits.end(), unit) != side.activeFlyingUnits.end();
}

std::string StateOf(const Unit& unit) { return unit.animator ? unit.animator->GetCurrentStateInfo(0).name : ""; }

// Just before the x curve's glide window opens.
void BeforeTheGlide(Dragon& dragon) { dragon.xCurveTimer = 0.895f * dragon.xCurveTime; }

TEST(DragonFlight, WeavesWithinItsCurvesAtConstantSpeedAboveTheSpawnHeight) {
  UnitsWorld units;
  units.Start();
  for (int side = 0; side < 2; ++side) {
    Dragon& dragon = SpawnDragon(units, side, {side ? 6.0f : -6.0f, 0, side ? -1.0f : 1.0f});
    EXPECT_TRUE(Listed(units.Side(side), &dragon));
    EXPECT_FLOAT_EQ(dragon.basePosition.y, 4);
    const Vec3 velocity = dragon.currentVelocity;
    EXPECT_FLOAT_EQ(velocity.x, dragon.movementDirection.x * dragon.currentMovementSpeed);
    Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    // One whole period of each curve, and then some.
    for (int frame = 0; frame < 700; ++frame) {
      units.Step();
      const Vec3 o = dragon.movementOffset;
      low = {std::min(low.x, o.x), std::min(low.y, o.y), std::min(low.z, o.z)};
      high = {std::max(high.x, o.x), std::max(high.y, o.y), std::max(high.z, o.z)};
      ASSERT_EQ(dragon.currentVelocity, velocity) << "frame " << frame;
      ASSERT_NEAR(dragon.basePosition.y, 4, 1e-4f);
      ASSERT_EQ(dragon.Object().Position(), dragon.basePosition + dragon.movementOffset);
    }
    EXPECT_GE(low.x, -dragon.xMult - 1e-3f);
    EXPECT_LE(high.x, dragon.xMult + 1e-3f);
    EXPECT_GE(low.y, -1e-3f) << "never below the flight height with the authored height curve";
    EXPECT_LE(high.y, dragon.yMult + 1e-3f);
    EXPECT_GE(low.z, -dragon.zMult - 1e-3f);
    EXPECT_LE(high.z, dragon.zMult + 1e-3f);
    // It does weave: most of each range is used.
    EXPECT_GT(high.z - low.z, dragon.zMult);
    EXPECT_GT(high.y - low.y, dragon.yMult * 0.5f);
    EXPECT_GT(high.x - low.x, dragon.xMult * 0.5f);
    // The body faces the way it travels.
    EXPECT_GT(dragon.Model()->Forward().x * dragon.movementDirection.x, 0.3f);
  }
}

struct GlideCase {
  const char* name;
  float enemyHealth, ownHealth;
  bool breathes;
};

class DragonGlide : public testing::TestWithParam<GlideCase> {};

TEST_P(DragonGlide, BreathesOnlyWhenTheEnemyHasMoreHealthInTheBox) {
  const GlideCase& c = GetParam();
  UnitsWorld units;
  units.Start();
  Dragon& dragon = SpawnDragon(units, 0, {-10, 0, 0});
  BeforeTheGlide(dragon);
  units.Step();
  // Inside the box ahead of the glide (centred 10 ahead of the dragon).
  const float x = dragon.Object().Position().x + 9;
  StandingUnit(units, CardId::Card_Grunt, 1, {x, 0, 0.5f}).health = c.enemyHealth;
  StandingUnit(units, CardId::Card_Grunt, 0, {x, 0, -0.5f}).health = c.ownHealth;
  for (int i = 0; i < 40 && !dragon.glideAttackActive; ++i) units.Step();
  ASSERT_TRUE(dragon.glideAttackActive);
  EXPECT_EQ(dragon.breathParticles->IsPlaying(), c.breathes);
  EXPECT_EQ(StateOf(dragon) == "Breath", c.breathes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragonGlide,
                         testing::Values(GlideCase{"MoreEnemyHealth", 12, 10, true},
                                         GlideCase{"MoreOwnHealth", 10, 12, false},
                                         GlideCase{"EvenHealth", 10, 10, false}),
                         [](const testing::TestParamInfo<GlideCase>& info) { return std::string(info.param.name); });

TEST(DragonGlide, WithoutEnemyFieldUnitsNoGlideStartsAndItKeepsTrying) {
  UnitsWorld units;
  units.Start();
  Dragon& dragon = SpawnDragon(units, 0, {-10, 0, 0});
  BeforeTheGlide(dragon);
  // Its own side's units do not make it glide.
  StandingUnit(units, CardId::Card_Grunt, 0, {0, 0, 5});
  units.StepSeconds(0.8f);
  EXPECT_GT(dragon.xCurveTimer / dragon.xCurveTime, 0.9f);
  EXPECT_FALSE(dragon.glideAttackActive);
  // An enemy appears while the phase is still past 0.9: the next frame starts the glide.
  StandingUnit(units, CardId::Card_Grunt, 1, {dragon.Object().Position().x + 9, 0, 0});
  units.Step(2);
  EXPECT_TRUE(dragon.glideAttackActive);
  EXPECT_TRUE(dragon.breathParticles->IsPlaying());
}

TEST(DragonBreath, TheStripBurnsUnitsOfBothSidesWithWholeCriticalHitsEveryHalfSecond) {
  UnitsWorld units;
  units.Start();
  Dragon& dragon = SpawnDragon(units, 0, {-10, 0, 0});
  BeforeTheGlide(dragon);
  units.Step();
  const float x = dragon.Object().Position().x + 6.8f;
  Unit& enemy = StandingUnit(units, CardId::Card_Grunt, 1, {x, 0, 0.3f});
  Unit& own = StandingUnit(units, CardId::Card_Grunt, 0, {x, 0, -0.3f});
  enemy.health = 100;
  own.health = 20;
  for (int i = 0; i < 40 && !dragon.glideAttackActive; ++i) units.Step();
  ASSERT_TRUE(dragon.breathParticles->IsPlaying());
  std::vector<float> hitTimes;
  float last = enemy.health;
  float elapsed = 0;
  float turnedAway = 0;  // the largest angle between the mouth and the ground point ahead
  for (; elapsed < 5; elapsed += TestWorld::kFrameTime) {
    units.Step();
    if (dragon.breathParticles->IsPlaying()) {
      const Vec3 ahead = (dragon.targetPos - dragon.Object().Position()).Normalized();
      turnedAway = std::max(turnedAway, std::acos(std::min(1.0f, Vec3::Dot(dragon.shootPos->Forward(), ahead))));
    }
    if (enemy.health < last) {
      const float hit = last - enemy.health;
      EXPECT_EQ(hit, std::floor(hit));
      EXPECT_GE(hit, 1);
      EXPECT_LE(hit, 5);
      hitTimes.push_back(elapsed);
      last = enemy.health;
    }
  }
  ASSERT_GE(hitTimes.size(), 3u);
  EXPECT_GE(hitTimes.front(), 0.5f) << "the ground starts burning half a second after the breath";
  EXPECT_LE(hitTimes.back(), 4.1f) << "and is out after four";
  for (size_t i = 1; i < hitTimes.size(); ++i) EXPECT_GE(hitTimes[i] - hitTimes[i - 1], 0.5f - 1e-3f);
  EXPECT_LT(own.health, 20) << "the flames do not tell friend from foe";
  // Turned with every step toward the ground ahead (off by the body's move since), not left
  // facing where the breath began.
  EXPECT_LT(turnedAway, 0.02f) << "the flame leaves the mouth toward the ground ahead";
  EXPECT_FALSE(dragon.breathDamageCollider->Enabled());
}

TEST(DragonDuel, ShootsAtTheEnemyDragonAndDoesNotGlideUntilItDies) {
  UnitsWorld units;
  units.Start();
  Dragon& ours = SpawnDragon(units, 0, {-10, 0, 0});
  Dragon& theirs = SpawnDragon(units, 1, {10, 0, 0});
  StandingUnit(units, CardId::Card_Grunt, 1, {0, 0, 0});
  BeforeTheGlide(ours);
  EXPECT_GE(ours.customAttackTimer, 0.5f);
  EXPECT_LE(ours.customAttackTimer, 1.0f);
  units.Step();
  EXPECT_EQ(ours.dragonTarget, &theirs);
  EXPECT_EQ(theirs.dragonTarget, &ours);
  // The first shot within a second, then the ranged attack's cooldown.
  units.StepSeconds(1.05f);
  const float cooldown = ours.card->rangedAttack->attackCooldown;
  EXPECT_GT(ours.customAttackTimer, cooldown - 1.1f);
  EXPECT_LE(ours.customAttackTimer, cooldown);
  EXPECT_FALSE(ours.glideAttackActive) << "no glide while duelling, past the glide phase";
  // The prediction leads the target along its flight.
  EXPECT_LT(theirs.futurePos.x, theirs.Object().Position().x);

  theirs.DeathActions(false);
  EXPECT_FALSE(Listed(units.Side(1), &theirs));
  units.Step();
  EXPECT_EQ(ours.dragonTarget, nullptr);
}

TEST(DragonDeath, FallsForwardAlongItsPathAndCrushesWhoeverIsWhereItLands) {
  UnitsWorld units;
  units.Start();
  Dragon& dragon = SpawnDragon(units, 0, {-6, 0, 0});
  units.StepSeconds(1);
  const Vec3 diedAt = dragon.Object().Position();
  dragon.DeathActions(false);
  EXPECT_FALSE(Listed(units.Side(0), &dragon));
  for (Collider* extra : dragon.additionalColliders) EXPECT_FALSE(extra->Enabled());
  Unit* crushed[2] = {nullptr, nullptr};
  float before[2] = {0, 0};
  for (int i = 0; i < 600 && dragon.falling; ++i) {
    // Shortly before it touches down, one unit of each side steps under it.
    if (!crushed[0] && dragon.Object().Position().y < 0.8f) {
      const Vec3 at = dragon.Object().Position() + dragon.movementDirection * 1;
      for (int side = 0; side < 2; ++side) {
        crushed[side] = &StandingUnit(units, CardId::Card_Grunt, side, {at.x, 0, at.z + (side ? 0.3f : -0.3f)});
        before[side] = crushed[side]->health = 10;
      }
    }
    units.Step();
  }
  ASSERT_FALSE(dragon.falling);
  ASSERT_NE(crushed[0], nullptr);
  EXPECT_GT(dragon.Object().Position().x, diedAt.x + 1) << "it falls forward";
  EXPECT_FLOAT_EQ(dragon.Object().Position().y, 0);
  EXPECT_EQ(StateOf(dragon), "DeathEnd");
  for (int side = 0; side < 2; ++side) EXPECT_FLOAT_EQ(crushed[side]->health, before[side] - 2) << "side " << side;
}

TEST(DragonShadow, LiesOnTheGroundAndOnACastleBelow) {
  UnitsWorld units;
  units.Start();
  Dragon& dragon = SpawnDragon(units, 0, {-4, 0, 0});
  units.Step();
  EXPECT_FLOAT_EQ(dragon.shadow->Position().y, 0);
  // Over the enemy castle the shadow lies on the castle's top. The body must not touch the
  // castle here: that would carry it inside.
  dragon._collider->SetEnabled(false);
  for (Collider* extra : dragon.additionalColliders) extra->SetEnabled(false);
  const Vec3 castle = units.Side(1).Object().Position();
  RaycastHit top;
  ASSERT_TRUE(Physics::Raycast({castle.x, 50, castle.z}, {0, -1, 0}, top, 100, dragon.shadowCastMask));
  dragon.basePosition = {castle.x, top.point.y + 1, castle.z};
  units.Step(2);
  EXPECT_GT(dragon.shadow->Position().y, 0.5f);
  EXPECT_LT(dragon.shadow->Position().y, dragon.Object().Position().y);
  EXPECT_FLOAT_EQ(dragon.shadow->Position().x, dragon.Object().Position().x);
}

}  // namespace
