// The giant: its stomp as the second attack, the stomp when nothing is within reach of the
// blow, and the fall that crushes the units of both sides in front of the body, and only there.
#include <gtest/gtest.h>

#include <string>

#include "match/attack_data_melee.h"
#include "match/gvar.h"
#include "platform/core/random.h"
#include "platform/render/animator.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "tests/units/units_world.h"
#include "units/giant.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

// A unit that stands where it was put: its attack pause keeps it from walking or fighting.
Unit* Standing(UnitsWorld& units, int side, CardId id, Vec3 at) {
  Unit* unit = units.Spawner(side).SpawnSingleUnit(units.CardOf(id), at);
  unit->attackCooldownTimer = 1000;
  return unit;
}

float Lost(const Unit* unit) { return unit->maxHealth - unit->health; }

TEST(Giant, TheLastStompOfItsCardIsItsSecondAttack) {
  UnitsWorld units;
  units.Start();
  AttackDataMelee first, last;
  first.specialAttackId = last.specialAttackId = Card::SpecialAttackId::GiantStomp;
  Card card = *units.CardOf(CardId::Card_Giant);
  card.specialMeleeAttackArray = {&first, &last};
  SceneObject* object = units.World().Templates().Instantiate("Giant", {0, 0, 20}, Quat::Identity());
  Unit* giant = object->GetBehaviour<Unit>();
  giant->InstantiationActions(&card);
  EXPECT_EQ(giant->secondaryAttack, &last);
  EXPECT_EQ(giant->primaryAttack, card.meleeAttack);
}

// Side 0's giant at x −5 dies facing +x; 1.35 s later its body lands on the box from x −4.8 to
// −2.3, z −0.6 to 0.6 (centred 1.45 ahead, half extents 1.25 × 1 × 0.6). A grunt is 0.5 wide.
TEST(Giant, ItsFallCrushesBothSidesInTheBoxAheadAndOnlyThere) {
  UnitsWorld units;
  units.Start();
  Unit* giant = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Giant), {-5, 0, 0});
  ASSERT_NE(dynamic_cast<Giant*>(giant), nullptr);
  Unit* friendAhead = Standing(units, 0, CardId::Card_Grunt, {-3.55f, 0, -0.3f});
  Unit* enemyAhead = Standing(units, 1, CardId::Card_Grunt, {-3.55f, 0, 0.3f});
  Unit* leaves = Standing(units, 1, CardId::Card_Grunt, {-2.6f, 0, 0});
  Unit* beyond = Standing(units, 1, CardId::Card_Grunt, {-2.0f, 0, 0});
  Unit* aside = Standing(units, 0, CardId::Card_Grunt, {-3.55f, 0, 0.9f});
  Unit* behind = Standing(units, 1, CardId::Card_Grunt, {-5.1f, 0, 0});
  giant->DeathActions(false);

  units.StepSeconds(0.5f);
  // Walks out of the box before the body lands: moved by hand, woken first from the rest of
  // its pause, as whoever changes what its steps read does.
  leaves->WakeUpdates();
  leaves->basePosition.z = 3;
  units.StepSeconds(0.75f);
  for (const Unit* u : {friendAhead, enemyAhead, leaves, beyond, aside, behind}) EXPECT_EQ(Lost(u), 0);

  RandomStateGuard guard;
  Random::Script({0.9, 0.9});  // neither of the two crushed dodges
  units.StepSeconds(0.2f);
  EXPECT_EQ(Random::ScriptedLeft(), 0u) << "exactly two units under the body";
  // A critical 1: armour does not reduce it.
  EXPECT_FLOAT_EQ(Lost(friendAhead), 1);
  EXPECT_FLOAT_EQ(Lost(enemyAhead), 1);
  for (const Unit* u : {leaves, beyond, aside, behind}) EXPECT_EQ(Lost(u), 0);
  EXPECT_EQ(giant->status, Unit::Status::Dead);
  units.StepSeconds(3);
  EXPECT_FLOAT_EQ(Lost(friendAhead), 1) << "once per death";
}

// With an enemy the blow may take within its reach the giant strikes it; with only an enemy
// the blow's targeting mode ignores, within the stomp's reach, it stomps. A search box reaches
// half an attack's range ahead, and finds a body it touches: another giant's is 0.85 across
// its middle, so the blow (2.2) finds one 1.95 ahead and the stomp (3) one 2.35 ahead.
struct StompCase {
  const char* name;
  CardId enemy;
  float distance;
  Unit::TargetPriority priority;
  const char* animation;
};

class GiantAttack : public ::testing::TestWithParam<StompCase> {};

TEST_P(GiantAttack, TakesTheBlowWhenItReachesAndTheStompOtherwise) {
  const StompCase& c = GetParam();
  UnitsWorld units;
  units.Start();
  Unit* giant = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Giant), {-5, 0, 0});
  Unit* enemy = Standing(units, 1, c.enemy, {-5 + c.distance, 0, 0});
  units.StepSeconds(0.15f);
  ASSERT_NE(giant->attackTarget, nullptr);
  EXPECT_EQ(giant->attackTarget, enemy);
  EXPECT_EQ(giant->attackTargetPriority, c.priority);
  EXPECT_GE(giant->attackCooldownTimer, 0) << "the attack has started";
  EXPECT_EQ(giant->currentVelocity, Vec3::Zero());
  EXPECT_TRUE(giant->animator->GetCurrentStateInfo().IsName(c.animation));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GiantAttack,
    ::testing::Values(StompCase{"GiantInBlowRange", CardId::Card_Giant, 1.6f, Unit::TargetPriority::Primary, "AttackMelee"},
                      StompCase{"GruntInBlowRange", CardId::Card_Grunt, 1.2f, Unit::TargetPriority::Secondary,
                                "AttackStomp"},
                      StompCase{"GiantOnlyInStompRange", CardId::Card_Giant, 2.2f, Unit::TargetPriority::Secondary,
                                "AttackStomp"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
