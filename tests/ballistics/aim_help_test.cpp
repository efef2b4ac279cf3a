// The aim guide on the real battlefield: where the simulated arc comes down, which segments are
// tested against walls, the sight line's colour, and the lane line's jump after a pause.
#include <gtest/gtest.h>

#include <cmath>

#include "ballistics/aim_help.h"
#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "tests/ballistics/ballistics_world.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

// From height 2 at 11 along x: 11 / 3.5 x sqrt(14).
const float kReach = 11 / 3.5f * std::sqrt(14.0f);

void Wall(BallisticsWorld& world, float x, float height) {
  SceneObject* wall = world.World().CreateObject("Test Wall");
  wall->SetLayer(GVar::LAYER_P2_CASTLE);
  wall->SetPosition({x, height / 2, 0});
  wall->AddBehaviour<engine::BoxCollider>(Vec3{0.2f, height, 1});
}

TEST(AimGuide, AFlatShotFromHeightTwoComesDownAtItsGroundReach) {
  BallisticsWorld world;
  AimHelp& aim = world.Aim(0);
  aim.DrawAimHelp({-5, 2, 3}, {1, 0}, 11);
  EXPECT_TRUE(aim.Object().ActiveSelf());
  EXPECT_NEAR(aim.currentAimTargetPoint.x, -5 + kReach, 0.01f);
  EXPECT_NEAR(aim.currentAimTargetPoint.y, 0, 0.01f);
  EXPECT_EQ(aim.currentAimTargetPoint.z, 0);
  // Start, 19 points and the ground reach; the last ray may meet the ground at the 19th.
  ASSERT_GE(aim.PathPoints().size(), 20u);
  ASSERT_LE(aim.PathPoints().size(), 21u);
  EXPECT_EQ(aim.PathPoints().front(), (Vec3{-5, 2, 0}));
  EXPECT_EQ(aim.sightLine->PositionCount(), static_cast<int>(aim.PathPoints().size()));
}

TEST(AimGuide, AWallCrossedByATestedSegmentEndsThePathOnIt) {
  BallisticsWorld world;
  // Between points 2 and 3 (tested), up to 3 high.
  const float x = -5 + kReach * 2.5f / 19;
  Wall(world, x, 3);
  AimHelp& aim = world.Aim(0);
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 11);
  EXPECT_NEAR(aim.currentAimTargetPoint.x, x - 0.1f, 0.01f);
  EXPECT_GT(aim.currentAimTargetPoint.y, 1.9f);
  EXPECT_EQ(aim.PathPoints().size(), 4u);
}

TEST(AimGuide, AWallCrossedOnlyByMiddleSegmentsDoesNotStopThePath) {
  BallisticsWorld world;
  // Between points 10 and 11: below the arc's height there is the wall, untested.
  Wall(world, -5 + kReach * 10.5f / 19, 3);
  AimHelp& aim = world.Aim(0);
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 11);
  EXPECT_NEAR(aim.currentAimTargetPoint.x, -5 + kReach, 0.01f);
}

TEST(AimGuide, StraightUpComesDownWhereItLeft) {
  BallisticsWorld world;
  AimHelp& aim = world.Aim(0);
  aim.DrawAimHelp({-12, 2, 0}, {0, 1}, 11);
  EXPECT_EQ(aim.currentAimTargetPoint, (Vec3{-12, 0, 0}));
}

// Nothing is aimed when a match begins: the guide stands ready, but its lane marker and circle
// are drawn only from the first aim on.
TEST(AimGuide, TheLaneMarkerShowsFromTheFirstDraw) {
  BallisticsWorld world;
  AimHelp& aim = world.Aim(0);
  ASSERT_NE(aim.laneTargetLine, nullptr);
  ASSERT_NE(aim.aimCircleSprite, nullptr);
  EXPECT_FALSE(aim.laneTargetLine->Enabled());
  EXPECT_FALSE(aim.aimCircleSprite->Enabled());
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 11);
  EXPECT_TRUE(aim.laneTargetLine->Enabled());
  EXPECT_TRUE(aim.aimCircleSprite->Enabled());
}

TEST(AimGuide, TheSightLineIsRedWithoutAReadyShooterAndInTheSideColourWithOne) {
  BallisticsWorld world;
  Player& side = world.Side(0);
  ASSERT_NE(side.floorUI, nullptr);
  AimHelp& aim = world.Aim(0);
  side.floorUI->shootersReady[side.selectedFloor] = 0;
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 11);
  EXPECT_EQ(aim.sightBaseGradient.Evaluate(0.5f).r, 1);
  EXPECT_EQ(aim.sightBaseGradient.Evaluate(0.5f).g, 0);
  side.floorUI->shootersReady[side.selectedFloor] = 1;
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 11);
  const engine::Color colour = GameManager::instance->playerColors[0];
  EXPECT_NEAR(aim.sightBaseGradient.Evaluate(0.5f).g, colour.g, 1e-5f);
  EXPECT_NEAR(aim.sightBaseGradient.Evaluate(0.5f).b, colour.b, 1e-5f);
}

TEST(AimGuide, AfterAPauseTheLaneLineJumpsAndWhileAimingItGlides) {
  BallisticsWorld world;
  // The guide is drawn by hand here; with no finger down, touch recognition would hide it
  // every frame.
  world.World().FindObject("Touch Identifier")->SetActive(false);
  AimHelp& aim = world.Aim(0);
  SceneObject& lane = aim.laneTargetLine->Object();
  aim.DisableAimHelp();
  EXPECT_FALSE(aim.Object().ActiveSelf());
  world.Step(3);
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 11);
  EXPECT_NEAR(lane.Position().x, aim.currentAimTargetPoint.x, 1e-4f) << "placed at once";
  world.Step();
  const float before = lane.Position().x;
  aim.DrawAimHelp({-5, 2, 0}, {1, 0}, 8);
  EXPECT_EQ(lane.Position().x, before) << "the next frame's draw does not jump";
  world.Step(6);
  EXPECT_NEAR(lane.Position().x, aim.currentAimTargetPoint.x, 1e-3f) << "arrived within 0.05 s or so";
  // The aim point outlives the guide.
  const Vec3 kept = aim.currentAimTargetPoint;
  aim.DisableAimHelp();
  EXPECT_EQ(aim.currentAimTargetPoint, kept);
}

}  // namespace
