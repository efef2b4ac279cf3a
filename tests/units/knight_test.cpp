// The knight and his horse: hits routed between the two, the panic that throws the knight
// (who fights on afoot), the riderless horse's bolt off the field, the ride attack and the
// trample that strike smaller enemies in passing, and the knight's pick of the enemy ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "match/attack_data_melee.h"
#include "match/gvar.h"
#include "match/tools.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "scenes/unit_templates.h"
#include "tests/units/units_world.h"
#include "units/horse.h"
#include "units/knight.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

constexpr float kTolerance = 1e-3f;

// A side-0 knight on his horse, spawned where the test wants them.
struct Pair {
  Pair(UnitsWorld& units, Vec3 at) {
    knight = dynamic_cast<Knight*>(units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Knight), at));
    horse = knight ? dynamic_cast<Horse*>(knight->mountUnit) : nullptr;
  }
  Knight* knight = nullptr;
  Horse* horse = nullptr;
};

// An enemy that stands where it was put: its attack pause keeps it from walking or fighting.
Unit* StandingEnemy(UnitsWorld& units, CardId id, Vec3 at) {
  Unit* unit = units.Spawner(1).SpawnSingleUnit(units.CardOf(id), at);
  unit->attackCooldownTimer = 1000;
  return unit;
}

TEST(KnightPair, TheSpawnerSeatsTheKnightOnAHorseThatKnowsHim) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  ASSERT_NE(pair.knight, nullptr);
  ASSERT_NE(pair.horse, nullptr);
  EXPECT_EQ(pair.horse->riderUnit, pair.knight);
  EXPECT_EQ(pair.horse->knight, pair.knight);
  EXPECT_EQ(pair.knight->currentSize, Unit::Size::Large) << "mounted, the knight is as large as his horse";
  ASSERT_NE(pair.knight->rideAttack, nullptr);
  EXPECT_EQ(pair.knight->rideAttack->specialAttackId, Card::SpecialAttackId::KnightRide);
  ASSERT_NE(pair.horse->trampleAttack, nullptr);
  EXPECT_EQ(pair.horse->trampleAttack->specialAttackId, Card::SpecialAttackId::HorseTrample);
  units.Step();
  EXPECT_EQ(pair.knight->Object().Position(), (pair.horse->Object().Position() + Vec3{0, 0.45f, 0}));
}

// A normal, parryable hit of 3 on the horse in its spawn frame (no parry possible yet); the
// draws are, in order: rider or horse, panic, ride check, then for a thrown knight the horse's
// bolt direction, the knight's walk phase and his fall damage (1.5 → 1).
struct HitCase {
  const char* name;
  float damage;
  std::vector<double> draws;
  float horseLost, knightLost;
  bool thrown;
};

class HorseHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(HorseHit, GoesToTheRiderOrTheHorseWhichMayPanicAndThrowHim) {
  const HitCase& c = GetParam();
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  RandomStateGuard guard;
  for (double d : c.draws) Random::Script({d});
  pair.horse->TakeDamage(c.damage, false, true);
  EXPECT_EQ(Random::ScriptedLeft(), 0u);
  EXPECT_FLOAT_EQ(pair.horse->maxHealth - pair.horse->health, c.horseLost);
  EXPECT_FLOAT_EQ(pair.knight->maxHealth - pair.knight->health, c.knightLost);
  EXPECT_EQ(pair.knight->mountUnit == nullptr, c.thrown);
  EXPECT_EQ(pair.horse->riderUnit == nullptr, c.thrown);
  if (c.thrown) {
    EXPECT_EQ(pair.knight->currentSize, Unit::Size::Medium) << "on foot, his own size";
    EXPECT_TRUE(pair.knight->falling);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HorseHit,
    ::testing::Values(HitCase{"RiderTakesIt", 3, {0.2}, 0, 2, false},
                      HitCase{"HorseStaysCalm", 3, {0.9, 0.6}, 2, 0, false},
                      HitCase{"HorsePanicsKnightKeepsHisSeat", 3, {0.9, 0.1, 0.5}, 2, 0, false},
                      HitCase{"HorsePanicsKnightIsThrown", 3, {0.9, 0.1, 0.8, 0.2, 0.3, 1.5}, 2, 1, true},
                      // Dying, the horse draws its death pose's phase, then throws him.
                      HitCase{"DeadHorseThrowsHim", 30, {0.9, 0.1, 0.3, 1.5}, 14, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KnightPair, AThrownKnightFightsOnAfootWhileHisHorseBoltsOffTheField) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  Knight& knight = *pair.knight;
  Horse& horse = *pair.horse;
  {
    RandomStateGuard guard;
    // Horse hit, panic, failed ride check, bolt toward +z, walk phase, fall damage 1.
    Random::Script({0.9, 0.1, 0.8, 0.2, 0.3, 1.5});
    horse.TakeDamage(3, false, true);
  }
  ASSERT_EQ(knight.mountUnit, nullptr);
  EXPECT_EQ(knight.status, Unit::Status::Moving);
  EXPECT_EQ(horse.status, Unit::Status::Fleeing);
  EXPECT_EQ(horse.attackTarget, nullptr);
  EXPECT_EQ(horse.movementDirection, Vec3::Forward());
  EXPECT_NEAR(horse.BodyPivot()->Right().z, 1, kTolerance) << "the horse faces where it runs";
  EXPECT_TRUE(horse.animator->GetCurrentStateInfo().IsName("Move"));

  const Vec3 thrownAt = knight.Object().Position();
  units.StepSeconds(1.5f);
  EXPECT_FALSE(knight.falling) << "landed";
  EXPECT_NEAR(knight.Object().Position().y, 0, kTolerance);
  EXPECT_GT(knight.Object().Position().x, thrownAt.x + 0.3f) << "and walks on toward the enemy";
  EXPECT_NEAR(knight.currentVelocity.x, knight.currentMovementSpeed, kTolerance);

  // The horse runs straight across and goes back to its pool the first frame it is past 8.
  for (int frame = 0; frame < 600 && horse.Object().ActiveSelf(); ++frame) {
    EXPECT_LE(horse.Object().Position().z, Horse::kFieldHalfDepth) << "still out at frame " << frame;
    EXPECT_NEAR(horse.Object().Position().x, -5, 0.05f) << "straight across";
    units.Step();
  }
  EXPECT_FALSE(horse.Object().ActiveSelf());
  EXPECT_GT(horse.Object().Position().z, Horse::kFieldHalfDepth);
  EXPECT_TRUE(knight.Object().ActiveSelf());
}

TEST(KnightPair, APairPastTheFieldsEdgeLeavesTheKnightOnTheFieldAndPoolsOnlyTheHorse) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 8.5f});
  const int lives = pair.horse->deathCount;
  units.Step();
  EXPECT_FALSE(pair.horse->Object().ActiveSelf());
  EXPECT_EQ(pair.horse->deathCount, lives + 1) << "blows aimed at the living horse miss its next spawn";
  EXPECT_TRUE(pair.knight->Object().ActiveSelf());
  EXPECT_EQ(pair.knight->mountUnit, nullptr);
}

TEST(KnightPair, AKnightKilledInTheSaddleLeavesTheHorseToFlee) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  pair.knight->DeathActions(false);
  EXPECT_EQ(pair.horse->riderUnit, nullptr);
  EXPECT_EQ(pair.horse->status, Unit::Status::Fleeing);
  EXPECT_EQ(pair.knight->health, 0) << "no fall damage for the dead";
  EXPECT_EQ(pair.knight->status, Unit::Status::Dead);
}

TEST(KnightPair, TheHorseStandsWhileItsRiderFightsAndLeavesThePauseWithHim) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  Unit* enemy = StandingEnemy(units, CardId::Card_Giant, {-3.5f, 0, 0});
  pair.knight->SetNewAttackTarget(enemy, Unit::TargetPriority::Primary);
  ASSERT_EQ(pair.horse->status, Unit::Status::Attacking);
  pair.knight->attackCooldownTimer = 1.2f;  // a blow just struck
  pair.horse->currentVelocity = {1, 0, 0};
  units.Step();
  EXPECT_EQ(pair.horse->currentVelocity, Vec3::Zero());
  EXPECT_NEAR(pair.horse->attackCooldownTimer, pair.knight->attackCooldownTimer, TestWorld::kFrameTime + kTolerance);
  EXPECT_GT(pair.horse->attackCooldownTimer, 1);
}

// The ride attack strikes only the first enemy found, only when it is smaller than the
// mounted knight, and restarts its cooldown either way; draws: hit, no critical, damage 2, no
// parry.
struct RideCase {
  const char* name;
  CardId enemy;
  bool struck;
};

class RideAttack : public ::testing::TestWithParam<RideCase> {};

TEST_P(RideAttack, StrikesASmallerEnemyInPassing) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  Unit* enemy = StandingEnemy(units, GetParam().enemy, {-5, 0, 0});
  pair.horse->trampleCooldownTimer = 1000;
  pair.knight->rideAttackCooldownTimer = -2.5f;  // long overdue, after a fight
  RandomStateGuard guard;
  if (GetParam().struck) Random::Script({0.1, 0.9, 2.5, 0.9});
  units.Step();
  EXPECT_EQ(Random::ScriptedLeft(), 0u);
  EXPECT_FLOAT_EQ(enemy->maxHealth - enemy->health, GetParam().struck ? 2 : 0);
  EXPECT_TRUE(pair.knight->animator->GetCurrentStateInfo().IsName("RideAttack"));
  // The cooldown is added, not set: still below 0, the check runs again next frame.
  EXPECT_NEAR(pair.knight->rideAttackCooldownTimer, -2.5f - TestWorld::kFrameTime + pair.knight->rideAttack->attackCooldown,
              kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, RideAttack,
                         ::testing::Values(RideCase{"SmallGrunt", CardId::Card_Grunt, true},
                                           RideCase{"LargeHorse", CardId::Card_Horse, false},
                                           RideCase{"VeryLargeGiant", CardId::Card_Giant, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Trample, StrikesEverySmallerEnemyUnderfootEachWithItsOwnRoll) {
  UnitsWorld units;
  units.Start();
  Pair pair(units, {-5, 0, 0});
  Unit* first = StandingEnemy(units, CardId::Card_Grunt, {-5, 0, -0.1f});
  Unit* second = StandingEnemy(units, CardId::Card_Grunt, {-5, 0, 0.1f});
  Unit* giant = StandingEnemy(units, CardId::Card_Giant, {-5, 0, 0});
  Unit* friendly = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Grunt), {-5, 0, 0});
  friendly->attackCooldownTimer = 1000;
  pair.knight->rideAttackCooldownTimer = 1000;
  pair.horse->trampleCooldownTimer = -1;
  RandomStateGuard guard;
  // The first grunt: hit, no critical, damage 2, no parry; the second: missed. Nothing for the
  // giant.
  Random::Script({0.1, 0.9, 2.5, 0.9, 0.7});
  units.Step();
  EXPECT_EQ(Random::ScriptedLeft(), 0u);
  EXPECT_FLOAT_EQ(first->maxHealth - first->health, 2);
  EXPECT_FLOAT_EQ(second->maxHealth - second->health, 0);
  EXPECT_FLOAT_EQ(giant->maxHealth - giant->health, 0);
  EXPECT_FLOAT_EQ(friendly->maxHealth - friendly->health, 0);
  EXPECT_FLOAT_EQ(pair.horse->trampleCooldownTimer, pair.horse->trampleAttack->attackCooldown) << "set, not added";
  // Every grunt the horse runs over afterwards is struck once per cooldown.
  units.Step();
  EXPECT_FLOAT_EQ(first->maxHealth - first->health, 2);
}

// Exposes the knight's pick among the colliders a search found.
struct OpenKnight : Knight {
  using Knight::SpecialTargetCheck;
};

TEST(KnightTargets, TheSpecialPickIsTheClosestEnemyAheadWhateverItsSize) {
  UnitsWorld units;
  units.World().Templates().Register("OpenKnight", [](SceneObject& root) {
    BuildUnitBody(root, "Knight", *root.AddBehaviour<OpenKnight>());
  });
  units.Start();
  SceneObject* object = units.World().Templates().Instantiate("OpenKnight", {-5, 0, 0}, Quat::Identity());
  auto* knight = static_cast<OpenKnight*>(object->GetBehaviour<Knight>());
  knight->InstantiationActions(units.CardOf(CardId::Card_Knight));
  knight->InitializeUnit(0);
  Unit* behind = StandingEnemy(units, CardId::Card_Grunt, {-5.4f, 0, 0});
  Unit* far = StandingEnemy(units, CardId::Card_Grunt, {-2, 0, 0});
  Unit* near = StandingEnemy(units, CardId::Card_Giant, {-3.5f, 0, 1});
  Unit* tie = StandingEnemy(units, CardId::Card_Grunt, {-3.5f, 0, -1});
  Tools::rcColliderArray[0] = behind->_collider;
  Tools::rcColliderArray[1] = far->_collider;
  Tools::rcColliderArray[2] = near->_collider;
  Tools::rcColliderArray[3] = tie->_collider;
  Tools::rcColliderArray[4] = nullptr;
  Tools::rcColliderArrayLength = 4;
  float best = 9999;
  Collider* picked = nullptr;
  knight->SpecialTargetCheck(Tools::rcColliderArray, best, picked);
  EXPECT_EQ(picked, near->_collider) << "closest ahead; the tie behind it in the buffer loses";
  EXPECT_NEAR(best, Vec3::Distance(knight->Object().Position(), near->_collider->Object().Position()), kTolerance);
  // Nothing ahead closer than the limit the search passes in: nothing is picked.
  best = 1;
  picked = nullptr;
  knight->SpecialTargetCheck(Tools::rcColliderArray, best, picked);
  EXPECT_EQ(picked, nullptr);
}

}  // namespace
