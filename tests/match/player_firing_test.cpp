// A side's aiming and firing on the real battlefield: the slingshot's speed and clamped
// elevation, the volleys of the floors (who shoots, what is launched, what the floor and the
// computer side are told), empty shots, and the trebuchet's sweep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ballistics/aim_help.h"
#include "ballistics/projectile.h"
#include "hud/floor_selection_ui.h"
#include "hud/match_hud.h"
#include "match/attack_data_ranged.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/units/units_world.h"
#include "units/castle_unit.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Works on the started battlefield and calls the side's touch and firing methods directly, so each
// test decides what was aimed at and which defenders were ready.
class Firing : public ::testing::Test {
 protected:
  Firing() { world.Start(); }

  Player& Side(int side) { return world.Side(side); }
  FloorSelectionUI& Floors(int side) { return *Side(side).floorUI; }
  AimHelp& Aim(int side) { return *Side(side).aimHelp->GetBehaviour<AimHelp>(); }
  // Copies of `id` out in flight.
  int Flying(ProjectileId id) {
    int n = 0;
    // A copy that has hit something can still be active in the scene, so being active is not
    // enough to count as flying.
    for (engine::SceneObject* copy : world.Pooler().pooledProjectiles[static_cast<int>(id)].pooledObjects)
      if (copy->ActiveInHierarchy() && !copy->GetBehaviour<Projectile>()->alreadyCollided) ++n;
    return n;
  }
  // Reads the state of the animator's layer 0, which changes only after the animator has taken a
  // new one.
  std::string State(const CastleUnit* defender) { return defender->animator->GetCurrentStateInfo(0).name; }
  // Aims side `side` at a ground point with no unit near it.
  void AimAtEmptyGround(int side) { Aim(side).currentAimTargetPoint = {side == 0 ? 2.0f : -2.0f, 0, 0}; }

  UnitsWorld world;
};

// --- the slingshot ----------------------------------------------------------------------

struct SwipeCase {
  // The shot goes opposite to the drag, so {-500, -200} gives atan(200 / 500) = 21.801 degrees.
  // The floor's limits then hold it within 5 to 75: {-10, -500} would be almost 89 and becomes 75.
  // The speed stays within 3 and 11.
  const char* name;
  int side;
  Vec2 direction;
  float swipeLength;
  float speed;      // expected launch speed
  float elevation;  // expected launch elevation in degrees, after the floor's limits
};

class SlingshotSwipe : public Firing, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SlingshotSwipe, SetsTheSpeedFromTheDragsLengthAndTheElevationWithinTheFloorsAngles) {
  const SwipeCase& c = GetParam();
  Player& side = Side(c.side);
  side.SwipeStart({400, 400}, c.direction, c.swipeLength);
  side.SwipeActive({400, 400}, c.direction, c.swipeLength);
  // Kept before the guide is drawn again below, which overwrites the point.
  const Vec3 aimed = Aim(c.side).currentAimTargetPoint;

  // The power is the speed's share of 11, rounded down: 5.5 shows 50% and 3 shows 27%.
  const std::string power = Tools::GetSmallIntString(static_cast<int>(std::floor(c.speed / 11 * 100))) + "%";
  EXPECT_EQ(MatchHud::instance->powerTexts[c.side]->GetText(), power);
  // The angle is rounded to the nearest whole degree, so 21.801 reads 22.
  const std::string angle = Tools::GetSmallIntString(static_cast<int>(std::nearbyint(c.elevation))) + "°";
  EXPECT_EQ(MatchHud::instance->angleTexts[c.side]->GetText(), angle);
  // The guide drew the arc the volley will follow: the same draw lands on the same point.
  const float toEnemy = side.Object().Right().x;
  Aim(c.side).DrawAimHelp(side.GetAimHelpPosition(),
                          {std::cos(c.elevation * kDegrees) * toEnemy, std::sin(c.elevation * kDegrees)}, c.speed);
  EXPECT_NEAR(Aim(c.side).currentAimTargetPoint.x, aimed.x, 1e-3f);
  EXPECT_NEAR(Aim(c.side).currentAimTargetPoint.y, aimed.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlingshotSwipe,
    ::testing::Values(SwipeCase{"BackAndDown", 0, {-300, -300}, 0.05f, 5.5f, 45},
                      SwipeCase{"Side1BackAndDown", 1, {300, -300}, 0.05f, 5.5f, 45},
                      SwipeCase{"UpwardDragClampsToMinAngle", 0, {-300, 100}, 0.05f, 5.5f, 5},
                      SwipeCase{"SteepDragClampsToMaxAngle", 0, {-10, -500}, 0.05f, 5.5f, 75},
                      SwipeCase{"LongDragCapsTheSpeed", 0, {-500, -200}, 0.5f, 11, 21.801f},
                      SwipeCase{"ShortDragHasTheLeastSpeed", 1, {500, -200}, 0.01f, 3, 21.801f}),
    [](const ::testing::TestParamInfo<SwipeCase>& info) { return std::string(info.param.name); });

TEST_F(Firing, AReleasedSwipeFiresTheArchersAndATapLeavesTheFallenLying) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  floors.castleUnits[0][0]->DeathActions(false);
  side.SwipeStart({400, 400}, {-300, -300}, 0.08f);
  EXPECT_EQ(State(floors.castleUnits[0][1]), "CastleAim");
  EXPECT_EQ(State(floors.castleUnits[0][0]), "Death");
  side.SwipeActive({400, 400}, {-300, -300}, 0.08f);
  side.SwipeEnd({400, 400}, {-300, -300}, 0.08f);
  // Spent as soon as the swipe ends, although the arrows leave later.
  EXPECT_EQ(floors.shootersReady[0], 0);
  world.StepSeconds(0.4f);
  // 20 archers less the fallen one.
  EXPECT_EQ(side.projectilesFired, 19);

  side.TouchEnd();
  // The animators need a frame to take the new state. The living go back to idle, while the dead
  // one must not be stood up again.
  world.Step();
  EXPECT_EQ(State(floors.castleUnits[0][0]), "Death");
  EXPECT_EQ(State(floors.castleUnits[0][1]), "Idle");
}

// --- volleys ----------------------------------------------------------------------------

TEST_F(Firing, AVolleyOfTheArcherFloorLaunchesOnePerReadyLivingArcherEmptiesTheFloorAndWarnsSide1) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  // Only a side played by the computer is told of an incoming volley, so the test switches that
  // on.
  Side(1).AIControlled = true;
  for (int i : {0, 5, 19}) floors.castleUnits[0][i]->DeathActions(false);
  // Deaths do not lower the ready count. The volley itself has to skip the fallen, which gives 20
  // - 3 = 17 shots.
  ASSERT_EQ(floors.shootersReady[0], 20);
  AimAtEmptyGround(0);
  side.SelectFloor(0);
  // Counted as a difference, so arrows already in flight do not matter.
  const int before = Flying(ProjectileId::CastleArrow);
  side.FireProjectiles({0.7f, 0.7f}, 8);

  // The floor is spent at once, the shots follow their random delays (at most 0.3 s).
  EXPECT_EQ(floors.shootersReady[0], 0);
  EXPECT_EQ(side.selectedFloor, 0);
  // Not an exact number, because a very short delay may let some shots go at once.
  EXPECT_LE(side.projectilesFired, 17);
  EXPECT_EQ(Side(1).incomingVolley.aimPoint, Aim(0).currentAimTargetPoint);
  EXPECT_GT(Side(1).incomingVolley.flyTime, 0);
  world.StepSeconds(0.32f);
  EXPECT_EQ(side.projectilesFired, 17);
  EXPECT_EQ(Flying(ProjectileId::CastleArrow) - before, 17);
  // One more frame shows that no late shot follows.
  world.Step();
  EXPECT_EQ(side.projectilesFired, 17);
}

TEST_F(Firing, OnlyTheFirstReadyLivingDefendersInSlotOrderShootTheRestIdle) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  floors.castleUnits[0][1]->DeathActions(false);
  // Fewer ready than living: the volley walks the slots from 0, passes over the dead slot 1 and
  // stops after three, so 0, 2 and 3 shoot.
  floors.shootersReady[0] = 3;
  AimAtEmptyGround(0);
  side.FireProjectiles({0.7f, 0.7f}, 8);
  world.StepSeconds(0.55f);
  EXPECT_EQ(side.projectilesFired, 3);
  for (int i : {0, 2, 3}) EXPECT_EQ(State(floors.castleUnits[0][i]), "CastleShoot") << i;
  EXPECT_EQ(State(floors.castleUnits[0][1]), "Death");
  for (int i : {4, 10, 19}) EXPECT_EQ(State(floors.castleUnits[0][i]), "Idle") << i;
}

TEST_F(Firing, AGroundVolleySpreadsOverTheUnitsNearTheAimPoint) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  // Three standing enemies near the aim point, in three lanes.
  for (float z : {-1.0f, 0.0f, 1.0f}) {
    Unit& unit = *world.Spawner(1).SpawnSingleUnit(world.CardOf(Card::CardId::Card_Grunt), {3, 0, z});
    // Stopped, so that the three stay where the shots are aimed.
    unit.currentMovementSpeed = 0;
  }
  // One frame lets the new units take their place in the world before the volley looks for
  // targets.
  world.Step();
  Aim(0).currentAimTargetPoint = {3, 0, 0};
  side.FireProjectiles({0.7f, 0.7f}, 9);
  EXPECT_EQ(floors.shootersReady[0], 0);
  world.StepSeconds(0.35f);
  std::vector<float> lanes;
  for (engine::SceneObject* copy : world.Pooler().pooledProjectiles[0].pooledObjects) {
    const Projectile& p = *copy->GetBehaviour<Projectile>();
    // The z part of the velocity tells the lane: a shot at the middle one flies with almost none.
    if (copy->ActiveInHierarchy() && !p.alreadyCollided) lanes.push_back(p.currentVelocity.z);
  }
  ASSERT_EQ(lanes.size(), 20u);
  // Shots lean toward all three lanes, not only the middle one.
  int left = 0, right = 0;
  for (float vz : lanes) {
    // Values within 0.05 of zero count for neither side. More than two of the 20 must lean each
    // way, which leaves room for random spread.
    if (vz < -0.05f) ++left;
    if (vz > 0.05f) ++right;
  }
  EXPECT_GT(left, 2);
  EXPECT_GT(right, 2);
}

TEST_F(Firing, AnEmptyShotBlinksTheFloorAndLaunchesNothingNorWarnsSide1) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  Side(1).AIControlled = true;
  ASSERT_EQ(floors.shootersReady[1], 0);  // the ballistae start reloading
  side.SelectFloor(1);
  AimAtEmptyGround(0);
  side.FireProjectiles({0.7f, 0.7f}, 8);
  // Looked at while the blink is still running; the later wait is for shots that must not come.
  world.StepSeconds(0.1f);
  const engine::Material& icon = *floors.floorCardIcon[1]->GetMaterial();
  EXPECT_EQ(icon.GetColor(Tools::flashColorID), FloorSelectionUI::kEmptyShotColour);
  EXPECT_GT(icon.GetFloat(Tools::flashAmountID), 0);
  world.StepSeconds(0.5f);
  EXPECT_EQ(side.projectilesFired, 0);
  // -1 is the frame of a side that has been told of no volley.
  EXPECT_EQ(Side(1).incomingVolley.frame, -1);
  // An empty shot leaves its floor selected, whereas the trebuchet's real volley goes back to
  // floor 0.
  EXPECT_EQ(side.selectedFloor, 1);
}

TEST_F(Firing, OverlappingVolleysEachDealOutTheirOwnAimPoints) {
  Player& side = Side(0);
  // Makes the trebuchet ready at once instead of waiting for its reload.
  Floors(0).RefreshCooldowns();
  // The trebuchet aims at a point on the enemy wall (one aim point) and waits 0.2-0.4 s...
  side.SelectFloor(2);
  Aim(0).currentAimTargetPoint = {9, 2, 0};
  side.FireProjectiles({0.3f, 0.95f}, 11);
  // ...while the archers fire at the ground among three units.
  for (float z : {-1.0f, 0.0f, 1.0f})
    world.Spawner(1).SpawnSingleUnit(world.CardOf(Card::CardId::Card_Grunt), {3, 0, z})->currentMovementSpeed = 0;
  world.Step();
  Aim(0).currentAimTargetPoint = {3, 0, 0};
  // The selection is back on floor 0 after the trebuchet's volley, so this call fires the archers.
  // The trebuchet's shots are still waiting out their delay and must keep the aim point they were
  // given.
  side.FireProjectiles({0.7f, 0.7f}, 9);
  world.StepSeconds(0.45f);
  // 20 arrows, plus the full load of each of the two trebuchet shooters. A volley that lost its
  // aim points to the other would fall short.
  EXPECT_EQ(side.projectilesFired, 20 + Floors(0).cards[2]->castleAttack->projectileAmount * 2);
}

// --- the trebuchet ----------------------------------------------------------------------

TEST_F(Firing, ATrebuchetTapStartsTheSweepASecondTapReleasesItOnlyAfterTheSafetyTime) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  floors.RefreshCooldowns();
  floors.FloorSelectionTouched(2);
  ASSERT_EQ(side.selectedFloor, 2);
  // Phase 1 means that the sweep is running, 0 that there is none.
  EXPECT_EQ(side.trebuchetFiringPhase, 1);
  world.StepSeconds(0.2f);
  // Lifting the finger of the first tap ends a touch too. At 0.2 s it is too early to release; at
  // 0.4 s the same call fires.
  side.TouchEnd();
  EXPECT_EQ(side.trebuchetFiringPhase, 1);
  world.StepSeconds(0.2f);
  // The sweep leans toward the enemy as it goes.
  EXPECT_GT(side.trebuchetDirection.x, 0);
  EXPECT_GT(side.trebuchetDirection.y, 0);
  side.TouchEnd();
  EXPECT_EQ(side.trebuchetFiringPhase, 0);
  EXPECT_EQ(side.selectedFloor, 0);
  EXPECT_EQ(floors.shootersReady[2], 0);
  world.StepSeconds(0.45f);
  EXPECT_EQ(side.projectilesFired, 2 * floors.cards[2]->castleAttack->projectileAmount);
}

TEST_F(Firing, AnUntouchedSweepReleasesWhenItsElevationFallsBelowTheFloorsLowestAngle) {
  Player& side = Side(1);
  FloorSelectionUI& floors = Floors(1);
  floors.RefreshCooldowns();
  floors.FloorSelectionTouched(2);
  const float minAngle = floors.cards[2]->castleAttack->minAngle;
  // Holds the direction of the frame before the release, so the angle can be checked on both sides
  // of the limit.
  Vec2 last;
  int frames = 0;
  // The limit of 400 frames, nearly seven seconds, ends the loop if the sweep never does.
  while (side.trebuchetFiringPhase == 1 && frames++ < 400) {
    last = side.trebuchetDirection;
    world.Step();
  }
  ASSERT_EQ(side.trebuchetFiringPhase, 0);
  // Side 1 sweeps toward -x; the release came within a frame of the lowest angle.
  EXPECT_LT(side.trebuchetDirection.x, 0);
  // For a direction of length one, the arcsine of its y part is the elevation.
  EXPECT_LT(std::asin(side.trebuchetDirection.y) / kDegrees, minAngle);
  EXPECT_GE(std::asin(last.y) / kDegrees, minAngle - 0.5f);
  // The timer had time left, so the angle and not the clock ended the sweep.
  EXPECT_LT(side.trebuchetFiringTimer, GVar::trebuchetFiringTime);
}

TEST_F(Firing, ATrebuchetWhoseCrewFallsMidSweepEndsTheSweepWithFloor0Selected) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  floors.RefreshCooldowns();
  floors.FloorSelectionTouched(2);
  world.StepSeconds(0.5f);
  for (CastleUnit* crew : floors.castleUnits[2]) crew->DeathActions(false);
  world.Step();
  EXPECT_EQ(side.trebuchetFiringPhase, 0);
  EXPECT_EQ(side.selectedFloor, 0);
  // A tap after the abandoned sweep must not release it, and the six seconds would show a release
  // that comes late.
  side.TouchEnd();
  world.StepSeconds(6);
  EXPECT_EQ(side.trebuchetFiringPhase, 0);
  EXPECT_EQ(side.projectilesFired, 0);
}

TEST_F(Firing, ADisabledSideNeitherAimsNorFires) {
  Player& side = Side(0);
  side.DisablePlayer();
  side.SwipeActive({400, 400}, {-300, -300}, 0.05f);
  side.SwipeEnd({400, 400}, {-300, -300}, 0.05f);
  world.StepSeconds(0.4f);
  EXPECT_EQ(side.projectilesFired, 0);
  // The crew keeps its readiness: the ignored swipe must not spend the floor.
  EXPECT_EQ(Floors(0).shootersReady[0], 20);
}

}  // namespace

// --- bad content --------------------------------------------------------------------------

TEST_F(Firing, AFloorWhoseAttackNamesNoProjectileWarnsFiresNothingAndBlinksEmpty) {
  Player& side = Side(0);
  FloorSelectionUI& floors = Floors(0);
  // Card and attack are both copied, so the loaded content that other users share stays as it is.
  // The copies live on this test's stack, so the floor may use the card only while the body runs.
  Card broken = *floors.cards[0];
  AttackDataRanged attack = *broken.castleAttack;
  attack.projectileData = nullptr;
  broken.castleAttack = &attack;
  floors.cards[0] = &broken;
  AimAtEmptyGround(0);
  side.SelectFloor(0);
  const int before = Flying(ProjectileId::CastleArrow);
  engine::LogCapture log;
  side.FireProjectiles({0.7f, 0.7f}, 8);
  world.StepSeconds(0.5f);
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "FireProjectiles: the attack of floor 0 names no projectile; nothing fired"));
  EXPECT_EQ(side.projectilesFired, 0);
  EXPECT_EQ(Flying(ProjectileId::CastleArrow), before);
  // The floor answers like an empty one, so the player sees that nothing was fired.
  EXPECT_EQ(floors.floorCardIcon[0]->GetMaterial()->GetColor(Tools::flashColorID), FloorSelectionUI::kEmptyShotColour);
}

TEST_F(Firing, AVolleyWhoseProjectileHasNoTemplateLaunchesNothingAndSaysWhy) {
  Player& side = Side(0);
  // The arrows' template is gone from the content: the pool is empty and may not be refilled.
  ObjectPoolItem& arrows = world.Pooler().pooledProjectiles[static_cast<int>(ProjectileId::CastleArrow)];
  for (engine::SceneObject* copy : arrows.pooledObjects) copy->SetActive(true);
  // With no copy to reuse, the pool has to build one from its template, and the name set below
  // cannot be found.
  arrows.pooledObjects.clear();
  arrows.template_ = "NoSuchArrow";
  AimAtEmptyGround(0);
  side.SelectFloor(0);
  engine::LogCapture log;
  side.FireProjectiles({0.7f, 0.7f}, 8);
  // Unlike an attack that names no projectile, this failure shows only when the arrows are due,
  // after the floor is already spent.
  EXPECT_EQ(Floors(0).shootersReady[0], 0) << "the crew did shoot";
  world.StepSeconds(0.5f);
  EXPECT_EQ(side.projectilesFired, 0);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "ObjectPooler returned null object"));
  // A failed build must not leave a null entry in the pool for later volleys to find.
  EXPECT_TRUE(arrows.pooledObjects.empty());
}
