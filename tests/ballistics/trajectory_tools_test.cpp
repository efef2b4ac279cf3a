// The solver's closed forms against hand-worked numbers, the scatter's draw order, and the
// volley's aim points around real enemy units on the battlefield.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ballistics/aim_help.h"
#include "ballistics/trajectory_tools.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"
#include "tests/ballistics/ballistics_world.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

using engine::Vec3;
using CardId = Card::CardId;

namespace {

// Degrees in one radian, 180 / pi.
constexpr float kDegrees = 57.2957795f;

// The sine of the elevation is y only for a direction of unit length, which is why the test below
// checks the length first.
float Elevation(Vec3 direction) { return std::asin(direction.y) * kDegrees; }

// One shot and the elevation expected of it; `low` picks the flatter of the two arcs that reach
// the same target.
struct ShotCase {
  const char* name;
  Vec3 start, end;
  float velocity;
  bool low;
  float elevation;  // degrees
};

class ShootingDirection : public testing::TestWithParam<ShotCase> {};

TEST_P(ShootingDirection, ElevationAndHeading) {
  const ShotCase& c = GetParam();
  const Vec3 d = TrajectoryTools::CalculateShootingDirection(c.start, c.end, c.velocity, c.low);
  EXPECT_NEAR(d.Length(), 1, 1e-5f);
  EXPECT_NEAR(Elevation(d), c.elevation, 0.1f);
  const Vec3 flat{c.end.x - c.start.x, 0, c.end.z - c.start.z};
  // A vertical shot has no horizontal part to normalise, so its heading is not checked.
  if (flat.Length() > 0 && std::fabs(c.elevation) < 89.9f) {
    const Vec3 heading = Vec3{d.x, 0, d.z}.Normalized();
    EXPECT_NEAR(Vec3::Dot(heading, flat.Normalized()), 1, 1e-5f) << "the heading points at the target";
  }
}

// With gravity 3.5 and level ground, sin(2 x elevation) = 3.5 x distance / speed squared. Ten away
// at 11 gives 35 / 121 = 0.289, so the doubled angle is 16.8 or 163.2 degrees and the arcs leave
// at 8.4 and 81.6. The shot across lanes covers 6 and 8, again 10 in all, and so has the same
// elevation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShootingDirection,
    testing::Values(ShotCase{"LowArcTenAway", {0, 0, 0}, {10, 0, 0}, 11, true, 8.4f},
                    ShotCase{"HighArcTenAway", {0, 0, 0}, {10, 0, 0}, 11, false, 81.6f},
                    ShotCase{"LowArcAcrossLanes", {0, 0, 0}, {6, 0, 8}, 11, true, 8.4f},
                    ShotCase{"BackwardsForSideOne", {0, 0, 0}, {-10, 0, 0}, 11, true, 8.4f},
                    // Out of reach: the 45-degree arc of maximum range, which falls short.
                    ShotCase{"OutOfReachLow", {0, 0, 0}, {50, 0, 0}, 3, true, 45},
                    ShotCase{"OutOfReachHigh", {0, 0, 0}, {50, 0, 0}, 3, false, 45},
                    // Straight below: no horizontal distance to divide by.
                    ShotCase{"StraightDownLow", {0, 5, 0}, {0, 0, 0}, 2, true, -90},
                    ShotCase{"StraightDownHigh", {0, 5, 0}, {0, 0, 0}, 2, false, 90},
                    ShotCase{"StraightUpLow", {0, 0, 0}, {0, 1, 0}, 11, true, 90}),
    [](const testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

// Level range is greatest at 45 degrees: speed squared / gravity = 9 / 3.5, about 2.57 of the 50
// asked for. Multiplying the horizontal speed by the fly time must give the same distance, which
// ties the two functions together.
TEST(ShootingDirectionReach, AnOutOfReachShotFallsShortAtTheFarthestReach) {
  const Vec3 d = TrajectoryTools::CalculateShootingDirection({0, 0, 0}, {50, 0, 0}, 3, true);
  const float t = TrajectoryTools::CalculateProjectileFlyTime(d, 3, 0);
  EXPECT_NEAR(d.x * 3 * t, 9.0f / 3.5f, 1e-3f);
}

// The limit itself belongs to the high arc. The last case mirrors x, as for a shot by side 1, and
// must not change the answer.
TEST(LowTrajectory, FortyFiveDegreesCountsAsHigh) {
  EXPECT_FALSE(TrajectoryTools::UseLowTrajectoryAngle({1, 1, 0}));
  EXPECT_TRUE(TrajectoryTools::UseLowTrajectoryAngle({1, 0.9f, 0}));
  EXPECT_TRUE(TrajectoryTools::UseLowTrajectoryAngle({-1, 0.9f, 0}));
}

// The third argument is how far below the start the flight ends. With 0 it is the time up and down
// again, 2 x 7.07 / 3.5 = 4.04; the flat shot from 2 up takes sqrt(4 / 3.5) = 1.07.
TEST(FlyTime, ComesDownTheGivenDrop) {
  const Vec3 d = Vec3{1, 1, 0}.Normalized();
  const float vy = d.y * 10;
  EXPECT_NEAR(TrajectoryTools::CalculateProjectileFlyTime(d, 10, 0), 2 * vy / 3.5f, 1e-4f);
  // From 2 up, flat: sqrt(2 h / g).
  EXPECT_NEAR(TrajectoryTools::CalculateProjectileFlyTime({1, 0, 0}, 11, 2), std::sqrt(4 / 3.5f), 1e-4f);
}

// The scripted 0.6 and -0.8 already form a unit vector, so normalising them leaves x and z
// readable in the result. The third draw, 0.5, is looked up in the curve to give the length. An
// empty script afterwards shows that no fewer than three draws were made.
TEST(Spread, DrawsDirectionThenLengthThroughTheSpreadCurve) {
  BallisticsWorld world;
  const TrajectoryTools* tools = TrajectoryTools::Current();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(Tools::instance->trajectoryTools, tools);
  engine::Random::Script({0.6, -0.8, 0.5});
  const Vec3 s = TrajectoryTools::CalculateProjectileSpread();
  EXPECT_EQ(engine::Random::ScriptedLeft(), 0u);
  const float length = tools->accuracySpreadCurve.Evaluate(0.5f);
  EXPECT_NEAR(s.x, 0.6f * length, 1e-5f);
  EXPECT_EQ(s.y, 0);
  EXPECT_NEAR(s.z, -0.8f * length, 1e-5f);
}

// The result is an offset from where the unit stands, not a place on the field; callers add the
// unit's position. An attacking unit gives zero however long the time, even though its movement
// speed is still set.
TEST(FuturePosition, AnAttackingUnitStaysAndAWalkingOneMovesAlongItsDirection) {
  BallisticsWorld world;
  Unit& unit = *world.Spawner(1).SpawnSingleUnit(world.CardOf(CardId::Card_Grunt), {0, 0, 0});
  ASSERT_GT(unit.currentMovementSpeed, 0);
  const Vec3 walked = TrajectoryTools::CalculateUnitFuturePosition(unit, 2);
  EXPECT_NEAR(walked.x, unit.movementDirection.x * unit.currentMovementSpeed * 2, 1e-5f);
  unit.status = Unit::Status::Attacking;
  EXPECT_EQ(TrajectoryTools::CalculateUnitFuturePosition(unit, 2), Vec3::Zero());
  EXPECT_EQ(TrajectoryTools::CalculateUnitFuturePosition(unit, 100), Vec3::Zero());
}

// Unlike the offset above, the estimate is a position. The flight time is that of a shot at where
// the unit stands now, and the unit is led once by that time; the time is not worked out again for
// the led point.
TEST(FuturePosition, TheEstimateLeadsAWalkingUnitByItsFlightTime) {
  BallisticsWorld world;
  Unit& unit = *world.Spawner(1).SpawnSingleUnit(world.CardOf(CardId::Card_Grunt), {4, 0, 1});
  const Vec3 from{-6, 2, 0};
  const Vec3 p = unit.Object().Position();
  const Vec3 d = TrajectoryTools::CalculateShootingDirection(from, p, 11, true);
  const float t = TrajectoryTools::CalculateProjectileFlyTime(d, 11, from.y - p.y);
  const Vec3 aim = TrajectoryTools::EstimateUnitFuturePosition(from, unit, 11, true);
  EXPECT_NEAR(aim.x, p.x + unit.movementDirection.x * unit.currentMovementSpeed * t, 1e-4f);
  EXPECT_NEAR(aim.z, p.z, 1e-4f);
}

// The volley's aim point at x = 2 on the ground; side 0 shoots toward +x.
class PotentialTargets : public testing::Test {
 protected:
  static constexpr float kAimX = 2;
  // The aim point is set directly, without drawing the guide, so the sweep's centre does not
  // depend on the simulated arc.
  PotentialTargets() { world_.Aim(0).currentAimTargetPoint = {kAimX, 0, 0}; }
  std::vector<Vec3> Targets() {
    // The direction has unit length, so at speed 9 it climbs at 5.4. From height 2 the flight
    // lasts (5.4 + sqrt(5.4 x 5.4 + 2 x 3.5 x 2)) / 3.5, about 3.42.
    return TrajectoryTools::FindAllPotentialTargets(world_.Side(0), {0.8f, 0.6f, 0}, 9, 2);
  }
  BallisticsWorld world_;
};

// The own unit stands right at the aim point's x but in lane z = 1, so sweeping it by mistake
// would show as a target off the middle lane.
TEST_F(PotentialTargets, NoEnemyInTheSweepGivesTheAimPointInTheMiddleLane) {
  // Own units are not swept.
  world_.Spawner(0).SpawnSingleUnit(world_.CardOf(CardId::Card_Grunt), {kAimX, 0, 1});
  const std::vector<Vec3> targets = Targets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], (Vec3{kAimX, GVar::projectileAimHeightOffset, 0}));
}

TEST_F(PotentialTargets, AWalkingEnemyNearTheAimPointIsLedByTheFlightTime) {
  // Walking toward the shooter: where it will be in the flight time is near the aim point.
  Unit& unit = *world_.Spawner(1).SpawnSingleUnit(world_.CardOf(CardId::Card_Grunt), {kAimX + 2.7f, 0, 1.5f});
  const float t = TrajectoryTools::CalculateProjectileFlyTime({0.8f, 0.6f, 0}, 9, 2);
  const std::vector<Vec3> targets = Targets();
  ASSERT_EQ(targets.size(), 1u);
  // No frame is stepped after the spawn, so the unit's position is still the one the search saw.
  // The lead is added to it first, then the aiming height.
  const Vec3 expected = unit.Object().Position() + TrajectoryTools::CalculateUnitFuturePosition(unit, t) +
                        Vec3{0, GVar::projectileAimHeightOffset, 0};
  EXPECT_NEAR(targets[0].x, expected.x, 1e-4f);
  EXPECT_NEAR(targets[0].y, expected.y, 1e-4f);
  EXPECT_NEAR(targets[0].z, 1.5f, 1e-4f);
}

// An enemy 4 beyond the aim point is too far to be aimed at itself, but it still tells which lane
// is occupied: the target keeps the aim point's x = 2 and takes only z = -2 from the unit.
// Attacking keeps its lead at zero.
TEST_F(PotentialTargets, FarEnemiesMoveTheAimPointIntoTheirLanes) {
  world_.StandingUnit(CardId::Card_Grunt, 1, {kAimX + 4, 0, -2}).status = Unit::Status::Attacking;
  const std::vector<Vec3> targets = Targets();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_NEAR(targets[0].x, kAimX, 1e-5f);
  EXPECT_NEAR(targets[0].z, -2, 1e-5f);
}

// One near enemy is enough to drop the lane fallback: the far unit at x = 5 adds no target in its
// lane z = 2, and the single result is the near unit's own place, x = 1 and z = -1.
TEST_F(PotentialTargets, AStandingEnemyIsNearOnlyWhenNearTheAimPoint) {
  // 3 beyond the aim point: far, although its own contact point is at its own x.
  Unit& far = world_.StandingUnit(CardId::Card_Grunt, 1, {kAimX + 3, 0, 2});
  far.status = Unit::Status::Attacking;
  Unit& close = world_.StandingUnit(CardId::Card_Grunt, 1, {kAimX - 1, 0, -1});
  close.status = Unit::Status::Attacking;
  const std::vector<Vec3> targets = Targets();
  ASSERT_EQ(targets.size(), 1u) << "only the near one is aimed at";
  EXPECT_NEAR(targets[0].x, kAimX - 1, 1e-4f);
  EXPECT_NEAR(targets[0].z, -1, 1e-4f);
}

}  // namespace
