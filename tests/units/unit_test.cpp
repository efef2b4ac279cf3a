// The unit machine on the real battlefield: the march, the castle, damage and death, the
// return to the pool, the hooks' order and the same match from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "match/attack_data_melee.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/core/random.h"
#include "platform/core/same_bits.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "scenes/unit_templates.h"
#include "tests/units/units_world.h"
#include "units/object_pooler.h"
#include "match/morale_manager.h"
#include "units/unit.h"
#include "units/unit_morale.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

constexpr float kTolerance = 1e-3f;

TEST(March, EachSideWalksStraightDownItsLaneAtItsSpeed) {
  UnitsWorld units;
  units.Start();
  units.Spawner(0).SpawnUnits(units.CardOf(CardId::Card_Giant), 0);
  units.Spawner(1).SpawnUnits(units.CardOf(CardId::Card_Giant), 0);
  // Pool order stands in for the side here: side 0 plays first and its card brings out one giant,
  // so index 1 belongs to side 1.
  Unit* giants[2] = {units.Active(UnitId::Giant)[0], units.Active(UnitId::Giant)[1]};
  const Vec3 start[2] = {giants[0]->Object().Position(), giants[1]->Object().Position()};
  units.Step(60);
  for (int side = 0; side < 2; ++side) {
    const Unit& g = *giants[side];
    const Vec3 moved = g.Object().Position() - start[side];
    // The distance is speed * 60 frames * frame time with nothing taken off, so a unit moves at
    // full speed from its first step, without a run-up.
    EXPECT_NEAR(moved.x, (side ? -1 : 1) * g.currentMovementSpeed * 60 * TestWorld::kFrameTime, kTolerance);
    EXPECT_NEAR(moved.z, 0, kTolerance);
    // The logical position and the object's position must be equal, not just close. Code that
    // moves one without the other makes them part.
    EXPECT_EQ(g.basePosition, g.Object().Position());
    // The shadow stays on the ground under the body.
    EXPECT_EQ(g.shadow->Position(), (Vec3{g.Object().Position().x, 0, g.Object().Position().z}));
  }
}

TEST(March, ASquadThatReachesTheEnemyCastleHurtsItOncePerUnitAndDiesInside) {
  UnitsWorld units;
  units.Start();
  Player& enemy = units.Side(1);
  units.Spawner(0).SpawnUnits(units.CardOf(CardId::Card_Grunt), 2);
  // The time has to cover the second row's later start and the whole walk to the far castle, so
  // that six grunts have arrived.
  units.StepSeconds(34);
  // 6 grunts, castle damage 1 each, times 13.
  EXPECT_FLOAT_EQ(enemy.health, 200 - 6 * 13);
  for (SceneObject* copy : units.Pooler().pooledUnits[static_cast<int>(UnitId::Grunt)].pooledObjects) {
    const Unit& g = *copy->GetBehaviour<Unit>();
    // Copies that are back in the pool or were never lent are inactive and carry no state worth
    // checking.
    if (!copy->ActiveSelf()) continue;
    EXPECT_EQ(g.status, Unit::Status::Dead);
    EXPECT_EQ(g.deathCount, 1);
    EXPECT_GT(g.Object().Position().x, enemy.Object().Position().x - 4) << "carried inside the castle";
  }
}

TEST(March, ASecondContactOfADeadUnitWithTheCastleDoesNothing) {
  UnitsWorld units;
  units.Start();
  Player& enemy = units.Side(1);
  // Starting at x 11 puts the grunt close to the enemy castle, so 3 seconds are enough for it to
  // arrive, do its damage and die.
  Unit* grunt = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Grunt), {11, 0, 0});
  units.StepSeconds(3);
  ASSERT_EQ(grunt->status, Unit::Status::Dead);
  ASSERT_FLOAT_EQ(enemy.health, 200 - 13);
  auto* floor = enemy.Object().GetChild(2)->GetChild(0)->GetBehaviour<Collider>();
  // The contact callback is called by hand because a dead unit's collider is switched off and
  // physics would not report a second touch. The guard against dead units in the callback itself
  // is what is tested.
  grunt->OnContactBegin(*floor);
  EXPECT_FLOAT_EQ(enemy.health, 200 - 13);
}

// A grunt made by hand from the template, bound to a card the test owns.
struct HandMadeUnit {
  // The calls have to come in this order: the card is bound first, then the unit is set up for
  // side 0 from it. The card goes in by address, so each test keeps it as a local declared before
  // the unit. At z 20 the unit stands well away from the lanes, which reach to 3.
  HandMadeUnit(UnitsWorld& units, const Card& card, const char* templ = "Grunt") {
    object = units.World().Templates().Instantiate(templ, {0, 0, 20}, Quat::Identity());
    unit = object->GetBehaviour<Unit>();
    unit->InstantiationActions(&card);
    unit->InitializeUnit(0);
  }
  SceneObject* object;
  Unit* unit;
};

Card TestCard(float armour, float parry) {
  // Static because the card keeps the address of this data after the function has returned. Cards
  // made here share the one object, so a test that changed it would change it for the others.
  static AttackDataMelee melee;
  // This 2 comes back in the Defence tests as the value that the parry and dodge timers are set to
  // after a success.
  melee.attackCooldown = 2;
  Card card;
  card.hitPoints = 10;
  card.armorPoints = armour;
  card.parryHitChance = parry;
  card.showHealthBar = true;
  card.meleeAttack = &melee;
  return card;
}

struct DamageCase {
  const char* name;
  float armour, damage;
  bool critical;
  float lost;
};

class Damage : public ::testing::TestWithParam<DamageCase> {};

// A normal hit loses the armour's value and never heals: 3 against armour 1 costs 2, and 2 against
// armour 2 costs 0. A critical hit costs its full damage, so 4 against armour 5 costs 4. The parry
// chance is 0, so no hit is turned away by luck.
TEST_P(Damage, ArmourStopsANormalHitUpToItsValueAndACriticalHitGoesThrough) {
  UnitsWorld units;
  units.Start();
  const Card card = TestCard(GetParam().armour, 0);
  HandMadeUnit made(units, card);
  made.unit->TakeDamage(GetParam().damage, GetParam().critical, true);
  EXPECT_FLOAT_EQ(made.unit->health, 10 - GetParam().lost);
  // The bar shows health as a share of the card's 10 hit points, so a loss of 2 leaves it at 0.8.
  EXPECT_FLOAT_EQ(made.unit->healthBar->FillAmount(), (10 - GetParam().lost) / 10);
}

INSTANTIATE_TEST_SUITE_P(Cases, Damage,
                         ::testing::Values(DamageCase{"NormalEqualToArmour", 2, 2, false, 0},
                                           DamageCase{"CriticalEqualToArmour", 2, 2, true, 2},
                                           DamageCase{"NormalAboveArmour", 1, 3, false, 2},
                                           DamageCase{"NoArmour", 0, 3, false, 3},
                                           DamageCase{"CriticalThroughArmour", 5, 4, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit that stands still is not placed again each frame (its body keeps its placement and
// versions), yet physics goes on finding it there, with a stuck arrow too, and both follow
// when it walks on.
TEST(March, AUnitStandingStillKeepsItsBodyAsItIsAndStaysFoundByPhysics) {
  UnitsWorld units;
  units.Start();
  Unit* grunt = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Grunt), {-20, 0, 3});
  const float speed = grunt->currentMovementSpeed;
  // Zero speed keeps the grunt alive and in its normal state while its position stays the same,
  // which is the case the skipped placement is for.
  grunt->currentMovementSpeed = 0;
  // A stuck projectile's collider was in physics during its flight and is out of it now.
  SceneObject* arrow = units.World().CreateObject("Arrow");
  auto* arrowCollider = arrow->AddBehaviour<BoxCollider>(Vec3{0.1f, 0.1f, 0.5f});
  arrow->SetPosition(grunt->Object().Position() + Vec3{0, 1, 0});
  // One step with the collider enabled lets physics take it in before it is switched off and the
  // arrow is hung on the unit.
  units.Step(1);
  arrowCollider->SetEnabled(false);
  grunt->ParentProjectile(arrow);
  // The versions are read after these steps, so changes caused by hanging the arrow are not
  // counted as movement later.
  units.Step(2);
  const Vec3 at = grunt->Object().Position();
  const uint32_t rootVersion = grunt->Object().TransformVersion();
  const uint32_t shadowVersion = grunt->shadow->TransformVersion();
  const uint32_t arrowVersion = arrow->TransformVersion();
  const uint32_t mask = 1u << GVar::LAYER_P1_UNITS;
  auto foundAt = [&](Vec3 where) {
    // The array is a fixed buffer and the call returns how many entries it filled, so the search
    // stops at n and does not look at the empty rest.
    std::array<Collider*, 8> hits{};
    const int n = Physics::OverlapBox(where, {0.1f, 2, 0.1f}, hits, Quat::Identity(), mask);
    return std::find(hits.begin(), hits.begin() + n, grunt->_collider) != hits.begin() + n;
  };
  units.Step(30);
  EXPECT_EQ(grunt->Object().Position(), at);
  // Comparing positions would not be enough: writing the same position again leaves it equal but
  // can still raise the version. Equal versions show that nothing was written during the 30 steps.
  EXPECT_EQ(grunt->Object().TransformVersion(), rootVersion);
  EXPECT_EQ(grunt->shadow->TransformVersion(), shadowVersion);
  EXPECT_EQ(arrow->TransformVersion(), arrowVersion) << "a stuck arrow rests with its unit";
  EXPECT_TRUE(foundAt(at));
  // A shadow something else moved is set down again though its unit stands still.
  grunt->shadow->SetPosition(at + Vec3{0, 2, 0});
  units.Step(1);
  EXPECT_EQ(grunt->shadow->Position(), (Vec3{at.x, 0, at.z}));

  grunt->currentMovementSpeed = speed;
  units.Step(60);
  const Vec3 now = grunt->Object().Position();
  ASSERT_GT(now.x, at.x + 0.5f);
  EXPECT_TRUE(foundAt(now));
  // The old spot has to be empty as well. A body that physics still held at its resting place
  // would pass the check above it only by chance and fail this one.
  EXPECT_FALSE(foundAt(at));
  EXPECT_EQ(grunt->shadow->Position(), (Vec3{now.x, 0, now.z}));
  // The arrow hangs on a part of the body and not at its origin, so its x may differ from the
  // unit's by a small offset.
  EXPECT_NEAR(arrow->Position().x - now.x, 0, 0.3f) << "the arrow goes with the body";
}

// The shadow is worked out from the body as the step finds it and set at the step's end.
// Whatever changed since the frame before (the height, the turn, the scale, the shadow's own
// place or its parent), it must land where working it out at the start of the step puts it.
struct ShadowCase {
  const char* name;
  // A plain function pointer, so the cases can use only lambdas without captures. Whatever they
  // need comes in through the two parameters.
  void (*change)(Unit& unit, SceneObject& elsewhere);
};

class ShadowPlace : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowPlace, IsWhereTheBodyStoodWhenTheStepBegan) {
  UnitsWorld units;
  units.Start();
  Unit* grunt = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Grunt), {-20, 0, 3});
  SceneObject* elsewhere = units.World().CreateObject("Elsewhere");
  // The other parent is both moved and turned, so a local position wrongly taken for a world
  // position cannot match.
  elsewhere->SetPosition({3, 1, -2});
  elsewhere->SetLocalRotation(Quat::AngleAxis(30, Vec3::Up()));
  units.Step(3);
  for (int frame = 0; frame < 4; ++frame) {
    // The change is made again before each of the four frames, so changes add up: Turned adds
    // another 25 degrees each time, and Dead calls the death actions on a unit that is already
    // dead.
    GetParam().change(*grunt, *elsewhere);
    SceneObject& root = grunt->Object();
    const Vec3 at = root.Position();
    const Vec3 ground{at.x, 0, at.z};
    SceneObject* parent = grunt->shadow->Parent();
    // The expected place is worked out before the step, from the position the body has not yet
    // left. It is turned into the parent's space because the check reads the local position.
    // Without a parent, local and world are the same.
    const Vec3 expected = parent ? parent->InverseTransformPoint(ground) : ground;
    units.Step();
    // The comparison is bit for bit, so a different order of float operations in the shadow code
    // can fail it even if the result looks the same.
    EXPECT_TRUE(SameBits(grunt->shadow->LocalPosition(), expected)) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadowPlace,
    ::testing::Values(
        ShadowCase{"Walking", [](Unit&, SceneObject&) {}},
        ShadowCase{"Falling",
                   [](Unit& u, SceneObject&) {
                     // The raised base makes the body's height differ from 0 while the shadow is
                     // still expected on the ground.
                     u.basePosition.y += 1.5f;
                     u.falling = true;
                   }},
        ShadowCase{"Turned", [](Unit& u, SceneObject&) { u.Object().Rotate({0, 25, 10}); }},
        ShadowCase{"Scaled", [](Unit& u, SceneObject&) { u.Object().SetLocalScale({1.5f, 0.5f, 2}); }},
        ShadowCase{"ShadowMovedByOthers",
                   [](Unit& u, SceneObject&) { u.shadow->SetLocalPosition({0.3f, 2, -1}); }},
        ShadowCase{"ShadowUnhung", [](Unit& u, SceneObject&) { u.shadow->SetParent(nullptr, true); }},
        ShadowCase{"ShadowHungElsewhere",
                   [](Unit& u, SceneObject& elsewhere) { u.shadow->SetParent(&elsewhere, true); }},
        ShadowCase{"ShadowHungBack",
                   [](Unit& u, SceneObject& elsewhere) {
                     // The parent alternates: frames 0 and 2 hang the shadow on the other object,
                     // frames 1 and 3 put it back on the unit. This catches a remembered parent
                     // that is one change behind.
                     u.shadow->SetParent(u.shadow->Parent() == &elsewhere ? &u.Object() : &elsewhere, true);
                   }},
        ShadowCase{"Dead", [](Unit& u, SceneObject&) { u.DeathActions(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Defence, ParriesNeedTheCooldownBelowZeroAndCriticalHitsASecondLuckyDraw) {
  UnitsWorld units;
  units.Start();
  const Card card = TestCard(0, 1);
  HandMadeUnit made(units, card);
  Unit& u = *made.unit;
  RandomStateGuard guard;
  // The parry chance is 1, yet the hit lands, because a timer of exactly 0 does not count as below
  // zero. The single step that follows takes it under.
  made.unit->TakeDamage(1, false, true);
  EXPECT_FLOAT_EQ(u.health, 9) << "the cooldown starts at 0: no parry in the spawn frame";
  units.Step();
  Random::Script({0.5});
  u.TakeDamage(1, false, true);
  EXPECT_FLOAT_EQ(u.health, 9) << "parried";
  EXPECT_FLOAT_EQ(u.parryCooldownTimer, 2);
  u.TakeDamage(1, false, true);
  EXPECT_FLOAT_EQ(u.health, 8) << "the next hit lands during the cooldown";
  // Set by hand to end the cooldown of 2 without stepping the world.
  u.parryCooldownTimer = -1;
  // The first draw, 0.5, passes the parry chance of 1. The second, 0.9, fails the critical defence
  // chance, so the hit lands and the timer keeps its -1.
  Random::Script({0.5, 0.9});
  u.TakeDamage(1, true, true);
  EXPECT_FLOAT_EQ(u.health, 7) << "a critical hit is parried only with the critical defence chance";
  EXPECT_FLOAT_EQ(u.parryCooldownTimer, -1) << "no cooldown when the parry failed";
  // No scripted values left proves that the critical hit really took both draws and was not let
  // through after the first.
  EXPECT_EQ(Random::ScriptedLeft(), 0u);
}

TEST(Defence, AnUnparryableHitIsDodgedWithHalfTheParryChance) {
  UnitsWorld units;
  units.Start();
  const Card card = TestCard(0, 0.4f);
  HandMadeUnit made(units, card);
  Unit& u = *made.unit;
  RandomStateGuard guard;
  // Below zero, so the dodge is open and the draws decide the result.
  u.dodgeCooldownTimer = -1;
  // Half of 0.4 is 0.2, so 0.21 just misses and 0.19 just succeeds. The failed dodge starts no
  // cooldown, or the second one could not work straight after it.
  Random::Script({0.21});
  u.TakeDamage(1, false, false);
  EXPECT_FLOAT_EQ(u.health, 9);
  Random::Script({0.19});
  u.TakeDamage(1, false, false);
  EXPECT_FLOAT_EQ(u.health, 9) << "dodged";
  EXPECT_FLOAT_EQ(u.dodgeCooldownTimer, 2);
}

// A corpse at rest sleeps through its steps and counts them when woken: a hit then, and the
// return to the pool, see the timers of a corpse that ran every step, on the same frame.
TEST(Death, ARestingCorpseCountsItsTimersAsEveryStepWouldAndLeavesOnTheSameFrame) {
  UnitsWorld units;
  units.Start();
  Unit* grunt = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Grunt), {-20, 0, 3});
  units.Step(3);
  grunt->DeathActions(false);
  // The test keeps its own copies and counts them down in the loop, as an awake corpse would.
  float parry = grunt->parryCooldownTimer, dodge = grunt->dodgeCooldownTimer;
  float attack = grunt->attackCooldownTimer, visible = grunt->unitVisibleAfterDeathTimer;
  int frames = 0, leaves = -1;
  bool rested = false;
  while (grunt->Object().ActiveSelf() && frames < 100000) {
    units.Step();
    ++frames;
    const float dt = Time::DeltaTime();
    // Subtracting frame by frame matters: one subtraction of the summed time rounds differently,
    // and the checks compare bits. These three run on below zero without a stop.
    parry -= dt;
    dodge -= dt;
    attack -= dt;
    // This timer stops at its first value at or below zero, and that frame is the one on which the
    // body has to leave.
    if (visible > 0) {
      visible -= dt;
      if (visible <= 0 && leaves < 0) leaves = frames;
    }
    rested = rested || grunt->UpdatesAsleep();
    // Frame 90 is in the middle of the rest. The hit must wake the corpse and bring its timers up
    // to date before using them, or they would still hold the values from when it fell asleep.
    if (frames == 90) {
      ASSERT_TRUE(grunt->UpdatesAsleep());
      RandomStateGuard guard;
      Random::Script({0.999});  // no parry
      grunt->TakeDamage(1, false, true);
      EXPECT_FALSE(grunt->UpdatesAsleep());
      EXPECT_TRUE(SameBits(grunt->parryCooldownTimer, parry));
      EXPECT_TRUE(SameBits(grunt->unitVisibleAfterDeathTimer, visible));
    }
  }
  EXPECT_TRUE(rested);
  // The loop ends on the frame the object becomes inactive, so equality means that the sleeping
  // corpse left neither early nor late. If it never left, the loop's limit would end it and this
  // would fail.
  EXPECT_EQ(frames, leaves);
  EXPECT_TRUE(SameBits(grunt->parryCooldownTimer, parry));
  EXPECT_TRUE(SameBits(grunt->dodgeCooldownTimer, dodge));
  EXPECT_TRUE(SameBits(grunt->attackCooldownTimer, attack));
  EXPECT_TRUE(SameBits(grunt->unitVisibleAfterDeathTimer, visible));
}

TEST(Death, ADeadUnitLiesInItsPoseThenGoesBackToItsPoolAndComesBackFresh) {
  UnitsWorld units;
  units.Start();
  UnitSpawner& spawner = units.Spawner(0);
  spawner.spawnMode = UnitSpawner::SpawnMode::InsideCastle;
  const Card* card = units.CardOf(CardId::Card_Giant);
  Unit* giant = spawner.SpawnSingleUnit(card, {-5, 0, 0});
  units.Step(10);
  giant->TakeDamage(20, false, false);
  EXPECT_LT(giant->health, 60);
  EXPECT_FLOAT_EQ(giant->healthBar->FillAmount(), giant->health / 60.0f);
  // The hit is larger than the giant's health of 60. Health must stop at 0 and not go negative.
  giant->TakeDamage(100, true, false);
  EXPECT_EQ(giant->status, Unit::Status::Dead);
  EXPECT_EQ(giant->health, 0);
  EXPECT_EQ(giant->deathCount, 1);
  EXPECT_FALSE(giant->_collider->Enabled());
  EXPECT_FALSE(giant->HealthBarHolder()->ActiveSelf());
  EXPECT_TRUE(giant->animator->GetCurrentStateInfo().IsName("Death"));
  EXPECT_EQ(giant->currentVelocity, Vec3::Zero());
  giant->DeathActions(false);
  EXPECT_EQ(giant->deathCount, 1) << "a unit dies once";

  // Stuck arrows go with the body and are handed back with it.
  SceneObject* arrow = units.World().CreateObject("Arrow");
  arrow->SetPosition(giant->Object().Position() + Vec3{0, 2.3f, 0.6f});
  // The arrow is hung on one of the unit's attach positions, not on its root, so it follows the
  // body part it struck.
  giant->ParentProjectile(arrow);
  EXPECT_EQ(arrow->Parent(), giant->projectileAttachPositions[1]);
  const Vec3 corpse = giant->Object().Position();
  // The first wait ends half a second before the body is due to leave and the second half a second
  // after it.
  units.StepSeconds(GVar::unitVisibleAfterDeathTime - 0.5f);
  EXPECT_TRUE(giant->Object().ActiveSelf());
  EXPECT_EQ(giant->Object().Position(), corpse) << "a dead unit stays where it fell";
  units.StepSeconds(1);
  EXPECT_FALSE(giant->Object().ActiveSelf());
  EXPECT_FALSE(arrow->ActiveSelf());
  // The arrow has to be let go as well as switched off. If it stayed attached, the next life of
  // this giant would start with it.
  EXPECT_EQ(arrow->Parent(), nullptr);
  EXPECT_TRUE(giant->attachedProjectiles.empty());

  // The same copy is lent again and starts as a fresh giant, still counting its lives.
  giant->falling = true;
  giant->attackCooldownTimer = 5;
  Unit* again = spawner.SpawnSingleUnit(card, {-5, 0, 0});
  EXPECT_EQ(again, giant);
  EXPECT_EQ(again->status, Unit::Status::Moving);
  EXPECT_EQ(again->health, 60);
  // The count is kept on purpose across lives, unlike health and timers: it is still 1 after the
  // respawn.
  EXPECT_EQ(again->deathCount, 1);
  EXPECT_TRUE(again->_collider->Enabled());
  EXPECT_TRUE(again->HealthBarHolder()->ActiveSelf());
  EXPECT_EQ(again->healthBar->FillAmount(), 1);
  EXPECT_FALSE(again->falling);
  EXPECT_EQ(again->attackCooldownTimer, 0);
  EXPECT_TRUE(again->animator->GetCurrentStateInfo().IsName("Move"));
}

TEST(Death, ACountdownLandingExactlyOnZeroReturnsTheBody) {
  UnitsWorld units;
  units.Start();
  Unit* grunt = units.Spawner(0).SpawnSingleUnit(units.CardOf(CardId::Card_Grunt), {-5, 0, 0});
  grunt->DeathActions(false);
  // With exactly one frame left, the subtraction gives 0 and not a negative number. A test for
  // below zero would keep the body for another frame.
  grunt->unitVisibleAfterDeathTimer = TestWorld::kFrameTime;
  units.Step();
  EXPECT_FALSE(grunt->Object().ActiveSelf());
}

TEST(Death, ADeathMeshReplacesTheBodyUntilTheNextSpawn) {
  UnitsWorld units;
  units.Start();
  Card card = TestCard(0, 0);
  card.useDeathMesh = true;
  HandMadeUnit made(units, card);
  SceneObject* body = made.unit->_renderer ? &made.unit->_renderer->Object() : nullptr;
  // ASSERT leaves the test here, so the calls through the pointer below do not run on null.
  ASSERT_NE(body, nullptr);
  SceneObject* corpse = made.unit->BodyPivot()->GetChild(Unit::kDeathMeshChild);
  made.unit->DeathActions(false);
  EXPECT_FALSE(body->ActiveSelf());
  EXPECT_TRUE(corpse->ActiveSelf());
  // Setting the unit up again must undo the swap: the body comes back and the death mesh is
  // hidden, or a pooled unit would march as a corpse.
  made.unit->InitializeUnit(1);
  EXPECT_TRUE(body->ActiveSelf());
  EXPECT_FALSE(corpse->ActiveSelf());
}

TEST(Death, AFlyingUnitFallsForwardAndLands) {
  UnitsWorld units;
  units.Start();
  Card card = TestCard(0, 0);
  card.flying = true;
  HandMadeUnit made(units, card);
  Unit& u = *made.unit;
  EXPECT_NEAR(u.Object().Position().y, 4, kTolerance) << "flyers spawn 4 above the ground";
  ASSERT_EQ(units.Side(0).activeFlyingUnits.back(), &u);
  u.DeathActions(false);
  EXPECT_TRUE(u.falling);
  EXPECT_NEAR(u.currentVelocity.Length(), 4, kTolerance);
  // Two seconds are enough to come down from height 4. The exact 0 checked below means that
  // landing sets the height and does not keep the last step's overshoot.
  units.StepSeconds(2);
  EXPECT_FALSE(u.falling);
  EXPECT_EQ(u.Object().Position().y, 0);
  EXPECT_EQ(u.currentVelocity, Vec3::Zero());
}

// Every hook records its name; the test may make an override take over its step.
struct RecordingUnit : Unit {
  std::vector<std::string> calls;
  bool takeOverMovement = false;
  void PostInstantiationActions() override { calls.push_back("PostInstantiationActions"); }
  void PostInitializeUnit() override { calls.push_back("PostInitializeUnit"); }
  void PostDeathActions() override { calls.push_back("PostDeathActions"); }
  void PostTimerUpdate(float) override { calls.push_back("PostTimerUpdate"); }
  bool OverrideAttackTargetUpdate() override { return Record("OverrideAttackTargetUpdate"); }
  bool OverrideTargetSolver(Unit*&, TargetPriority&) override { return Record("OverrideTargetSolver"); }
  bool OverrideMovementUpdate() override {
    calls.push_back("OverrideMovementUpdate");
    return takeOverMovement;
  }
  bool OverrideAttackUpdate() override { return Record("OverrideAttackUpdate"); }
  void PostUpdate() override { calls.push_back("PostUpdate"); }
  bool OverrideTakeDamage(float, bool, bool) override { return Record("OverrideTakeDamage"); }
  void PostDismountUnit() override { calls.push_back("PostDismountUnit " + Object().Name()); }
  void FallToGround() override { calls.push_back("FallToGround"); }
  // Returns false so that a hook can note its name and decline to take over in one statement.
  bool Record(const char* name) {
    calls.push_back(name);
    return false;
  }
};

TEST(Hooks, EachIsCalledInItsPlaceAndOrder) {
  UnitsWorld units;
  // The template adds a RecordingUnit where the normal one has a Unit, which is what makes the
  // static_casts further down valid.
  units.World().Templates().Register("Recorder", [](SceneObject& root) {
    BuildUnitBody(root, "Knight", *root.AddBehaviour<RecordingUnit>());
  });
  units.Start();
  Card card = TestCard(0, 0);
  card.type = Card::Type::Unit;
  HandMadeUnit rider(units, card, "Recorder"), mount(units, card, "Recorder");
  auto& r = static_cast<RecordingUnit&>(*rider.unit);
  auto& m = static_cast<RecordingUnit&>(*mount.unit);
  // The names are given after both units exist and before any dismount, since PostDismountUnit
  // puts the name in its entry to tell the two apart.
  rider.object->SetName("rider");
  mount.object->SetName("mount");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"PostInstantiationActions", "PostInitializeUnit"}));
  r.calls.clear();
  units.Step();
  // OverrideTargetSolver is missing here because the target check timer has not run out yet.
  // Setting it to 0 below brings the search in, between the attack target and the movement hooks.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"PostTimerUpdate", "OverrideAttackTargetUpdate",
                                               "OverrideMovementUpdate", "PostUpdate"}));
  // The first search waits for the check interval.
  r.calls.clear();
  r.attackTargetCheckTimer = 0;
  units.Step();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"PostTimerUpdate", "OverrideAttackTargetUpdate",
                                               "OverrideTargetSolver", "OverrideMovementUpdate", "PostUpdate"}));
  // An override that takes over its step leaves the base step out.
  r.takeOverMovement = true;
  r.currentVelocity = Vec3::Zero();
  // Velocity was set to zero, so if the base movement step ran in any of these frames, it would
  // set the unit marching again.
  units.Step(7);
  EXPECT_EQ(r.currentVelocity, Vec3::Zero());

  r.MountUnit(&m);
  r.calls.clear();
  m.calls.clear();
  m.TakeDamage(100, true, false);
  // The mount throws its rider before its own death hook runs. The rider then gets a normal damage
  // call of its own and starts to fall, and both links are cleared.
  EXPECT_EQ(m.calls, (std::vector<std::string>{"OverrideTakeDamage", "PostDismountUnit mount", "PostDeathActions"}));
  EXPECT_EQ(r.calls, (std::vector<std::string>{"PostDismountUnit rider", "OverrideTakeDamage"}))
      << "the thrown rider takes its fall damage";
  EXPECT_EQ(r.mountUnit, nullptr);
  EXPECT_EQ(m.riderUnit, nullptr);
  EXPECT_TRUE(r.falling);
  r.calls.clear();
  // Just below the ground, because landing is not triggered at a height of exactly 0, as the next
  // test shows.
  r.Object().SetPosition({0, -0.01f, 20});
  units.Step();
  // The step also records the usual hooks, so the test looks for the entry and does not compare
  // the whole list.
  EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "FallToGround"), r.calls.end());
}

TEST(Hooks, AFallingUnitAtHeightZeroExactlyNeitherFallsNorLands) {
  UnitsWorld units;
  units.Start();
  const Card card = TestCard(0, 0);
  HandMadeUnit made(units, card);
  Unit& u = *made.unit;
  u.falling = true;
  // Falling needs a height above 0 and landing one below it. At exactly 0 neither applies, so the
  // flag stays set and no downward speed is added.
  u.basePosition.y = 0;
  u.Object().SetPosition(u.basePosition);
  u.attackCooldownTimer = 10;  // keeps the movement step out
  units.Step();
  EXPECT_TRUE(u.falling);
  EXPECT_EQ(u.currentVelocity.y, 0);
}

// Every active unit's position, in pool order.
std::vector<Vec3> MatchAfter(uint64_t seed, int frames) {
  // Seeding comes before the world is built, so that draws made during setup depend on the seed
  // too.
  Random::InitState(seed);
  UnitsWorld units;
  units.Start();
  for (int side = 0; side < 2; ++side)
    for (CardId id : {CardId::Card_Grunt, CardId::Card_Archer, CardId::Card_Knight})
      units.Spawner(side).SpawnUnits(units.CardOf(id), -1);
  units.Step(frames);
  std::vector<Vec3> positions;
  for (const ObjectPoolUnit& pool : units.Pooler().pooledUnits)
    for (SceneObject* copy : pool.pooledObjects)
      if (copy->ActiveSelf()) positions.push_back(copy->Position());
  return positions;
}

TEST(Determinism, TheSameSeedGivesTheSameFieldAndAnotherSeedAnother) {
  // MatchAfter reseeds the shared generator, so its state is guarded for the length of this test.
  RandomStateGuard guard;
  const std::vector<Vec3> first = MatchAfter(1234, 300);
  // For each side there are 6 grunts, 4 archers, 2 knights and their 2 horses: 14, so 28 in total.
  // This also shows that by frame 300 the later rows are out and no body has gone back to its
  // pool.
  ASSERT_EQ(first.size(), 2u * (6 + 4 + 2 + 2));
  EXPECT_EQ(MatchAfter(1234, 300), first);
  // Without this, a match that ignored its seed altogether would pass the check above.
  EXPECT_NE(MatchAfter(4321, 300), first);
}

}  // namespace

// A spawned unit joins its side's list of living units; its death takes it off the list and
// drains the side's morale by its maximum health.
TEST(UnitMoraleTest, SpawnAndDeathReachTheSidesMorale) {
  UnitsWorld units;
  units.Start();
  MoraleManager* morale = MoraleManager::instance;
  ASSERT_NE(morale, nullptr);
  const float before = morale->playerMorale[0];
  units.Spawner(0).SpawnUnits(units.CardOf(CardId::Card_Grunt), 2);
  const std::vector<Unit*> grunts = units.Active(UnitId::Grunt);
  ASSERT_FALSE(grunts.empty());
  // The list is compared with the units on the field, not with the full squad, since the second
  // row is still to come.
  EXPECT_EQ(morale->p1Units.size(), grunts.size());
  EXPECT_TRUE(morale->p2Units.empty());
  Unit& first = *grunts.front();
  const float worth = first.maxHealth;
  // The hit goes 1000 over the maximum, yet the morale falls by the maximum health alone. For a
  // grunt of 6 that is 6, not 1006.
  first.TakeDamage(first.maxHealth + 1000, false, false);
  EXPECT_EQ(first.status, Unit::Status::Dead);
  EXPECT_EQ(morale->p1Units.size(), grunts.size() - 1);
  EXPECT_FLOAT_EQ(morale->playerMorale[0], before - worth);
  EXPECT_FALSE(UnitMorale::CheckMorale(0));
}

// Unit::On, the table by handle index, finds what object.GetBehaviour<Unit>() finds, also where
// a slot is stale, left by an earlier world, or never written.
void ExpectOnMatchesTheBehaviourSearch(UnitsWorld& units) {
  for (const auto& pool : units.Pooler().pooledUnits)
    for (SceneObject* copy : pool.pooledObjects) {
      ASSERT_NE(copy->GetBehaviour<Unit>(), nullptr);
      EXPECT_EQ(Unit::On(*copy), copy->GetBehaviour<Unit>()) << copy->Name();
      // The parts are compared as well, so the lookup must not return a parent's unit when asked
      // about a child that has none.
      for (SceneObject* part : copy->Children()) EXPECT_EQ(Unit::On(*part), part->GetBehaviour<Unit>());
    }
}

TEST(UnitLookup, TheTableAgreesWithTheBehaviourSearchInAWorldAndInTheNextOne) {
  {
    // The inner scope ends the first world before the second is built, which leaves its entries
    // behind in the table for the second world to meet.
    UnitsWorld first;
    first.Start();
    ExpectOnMatchesTheBehaviourSearch(first);
  }
  // The next world's objects take the same handle indices; its units write the slots anew.
  UnitsWorld second;
  second.Start();
  ExpectOnMatchesTheBehaviourSearch(second);
}

TEST(UnitLookup, AFreedUnitsSlotIsNotReadForTheObjectThatTakesItsIndex) {
  UnitsWorld units;
  units.Start();
  const Card card = TestCard(0, 0);
  HandMadeUnit made(units, card);
  ASSERT_EQ(Unit::On(*made.object), made.unit);
  // Read before the object is destroyed, since the pointer may not be used after that.
  const uint32_t index = made.object->Handle().index;
  units.World().DestroyImmediate(made.object);
  units.Test().Step(1);  // freed in the frame's destroy phase
  // Freed indices are taken again; make objects until one lands on the freed unit's.
  SceneObject* reuser = nullptr;
  // The plain objects are kept, so each new one has to take another index and the search moves on.
  // The limit stops the test if the index never comes back.
  for (int i = 0; i < 10000 && !reuser; ++i) {
    SceneObject* o = units.World().CreateObject("Plain");
    if (o->Handle().index == index) reuser = o;
  }
  ASSERT_NE(reuser, nullptr);
  // The slot still holds what the freed unit wrote. The lookup must see that the entry is not for
  // this object, or it would hand out a pointer to a destroyed unit.
  EXPECT_EQ(Unit::On(*reuser), nullptr);
  // A unit added by hand never registers: it is found by the behaviour search.
  Unit* added = reuser->AddBehaviour<Unit>();
  EXPECT_EQ(Unit::On(*reuser), added);
}

// FacingX reuses its last answer while the object (parentless) and its pivot keep their turns:
// after each change below it gives the bits of the pivot's own right axis, asked twice.
TEST(UnitFacing, TheKeptFacingIsThePivotsRightAxisAfterEveryTurnAndReparenting) {
  UnitsWorld units;
  units.Start();
  const Card card = TestCard(0, 0);
  HandMadeUnit made(units, card);
  SceneObject& root = *made.object;
  SceneObject& pivot = *made.unit->BodyPivot();
  SceneObject* holder = units.World().CreateObject("Holder");
  holder->SetRotation(Quat::Euler(0, 90, 0));
  // The changes build on one another and their order counts. Hanging the object on the holder
  // leaves both local turns as they were but changes the world facing, so a kept answer that
  // looked at local turns alone would be wrong there, and could be wrong again after the return to
  // no parent.
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      {"as made", [] {}},
      {"pivot faces the other way", [&] { pivot.SetLocalRotation(Quat::Euler(0, 180, 0)); }},
      {"object turned", [&] { root.SetLocalRotation(Quat::Euler(10, 37, 5)); }},
      {"pivot turned a little", [&] { pivot.SetLocalRotation(Quat::Euler(0, 181, 3)); }},
      {"object hung on a turned holder, local turns kept", [&] { root.SetParent(holder, false); }},
      {"holder turned", [&] { holder->SetRotation(Quat::Euler(0, -45, 0)); }},
      {"pivot turned while hung", [&] { pivot.SetLocalRotation(Quat::Euler(0, 0, 0)); }},
      {"back to no parent, local turns kept", [&] { root.SetParent(nullptr, false); }},
      {"object turned back", [&] { root.SetLocalRotation(Quat::Identity()); }},
  };
  for (const auto& c : changes) {
    c.apply();
    // Read afresh from the pivot after each change, as the value that both answers are held
    // against.
    const float plain = pivot.Right().x;
    EXPECT_TRUE(SameBits(made.unit->FacingX(), plain)) << c.change;
    // The first call may have to work the answer out and the second may reuse it, so asking twice
    // covers both paths.
    EXPECT_TRUE(SameBits(made.unit->FacingX(), plain)) << c.change << ", asked again";
  }
}
