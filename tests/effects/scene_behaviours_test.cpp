/*
 * Checks the small scene behaviours: camera following, terrain stretching, spinning, and objects
 * that hide themselves or a parent. Each test builds a few objects in a fresh world, adds the
 * behaviour, steps frames of a known length and compares transforms or active flags with values
 * worked out by hand. Start-up work happens in the first frame, in execution order, so several
 * tests depend on what is set before that first step. The time scale is global and is put back
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/disable_object_at_start.h"
#include "effects/disable_root_object_on_click.h"
#include "effects/disable_timer.h"
#include "effects/follow_target.h"
#include "effects/rotate.h"
#include "effects/rotator.h"
#include "effects/terrain_scaler.h"
#include "match/gvar.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

using engine::Vec3;

namespace {

class SceneBehaviours : public ::testing::Test {
 protected:
  SceneBehaviours() { world.MakeCurrent(); }
  ~SceneBehaviours() override { engine::Time::SetTimeScale(1); }
  engine::World world;
};

// ---------------------------------------------------------------- FollowTarget

class FollowCamera : public SceneBehaviours {
 protected:
  FollowCamera() {
    engine::SceneObject* rig = world.CreateObject("VerticalRig");
    left = world.CreateObject("Side0", rig);
    // The position is set before the behaviour is added, because FollowTarget derives its home
    // from it at once: the first test reads startPos without stepping a frame.
    left->SetPosition({0, 4, -9});
    leftCam = left->AddBehaviour<FollowTarget>();
    right = world.CreateObject("Side1", rig);
    right->SetPosition({0, 4, -9});
    rightCam = right->AddBehaviour<FollowTarget>();
    target = world.CreateObject("Projectile");
  }
  engine::SceneObject *left, *right, *target;
  FollowTarget *leftCam, *rightCam;
};

TEST_F(FollowCamera, HomesSitOutwardByHalfTheAddedLength) {
  EXPECT_FLOAT_EQ(leftCam->startPos.x, -5);
  EXPECT_FLOAT_EQ(rightCam->startPos.x, 5);
  EXPECT_FLOAT_EQ(left->Position().x, -5);
  EXPECT_FLOAT_EQ(leftCam->minX, -15);
  EXPECT_FLOAT_EQ(leftCam->maxX, 15);
}

TEST_F(FollowCamera, ClampsAtMaxXAndKeepsHomeHeightAndDepth) {
  target->SetPosition({100, 20, 30});
  rightCam->SetTarget(target);
  rightCam->followSpeed = 0.5f;
  // Half of the remaining gap goes in each frame, so after 60 frames nothing measurable is left.
  // The target is far beyond maxX, so the camera rests at 15, and the target's height and depth
  // are ignored.
  world.RunFrames(60, 0.016f);
  EXPECT_NEAR(right->Position().x, 15, 1e-4f);
  EXPECT_FLOAT_EQ(right->Position().y, 4);
  EXPECT_FLOAT_EQ(right->Position().z, -9);
}

TEST_F(FollowCamera, CoversItsShareOfTheDistancePerFrameWhateverTheFrameTime) {
  target->SetPosition({10, 0, 0});
  leftCam->SetTarget(target);
  leftCam->followSpeed = GVar::cameraProjectileFollowSpeed;
  world.Step(0.1f);
  // The gap is 15 and 7 % of it goes per frame: x is -3.95 after the first and 10 - 15 * 0.93 *
  // 0.93 = -2.9735 after the second, although that frame is a hundred times shorter.
  EXPECT_NEAR(left->Position().x, -5 + 15 * 0.07f, 1e-5f);
  world.Step(0.001f);
  EXPECT_NEAR(left->Position().x, -5 + 15 * (1 - 0.93f * 0.93f), 1e-5f);
}

TEST_F(FollowCamera, WithoutTargetGlidesHomeAndSnaps) {
  left->SetPosition({5, 6, -7});
  world.Step(0.016f);
  // On the way home all axes move, unlike while following: x goes from 5 to 4.3 and y from 6 to
  // 5.86.
  Vec3 expected = Vec3{5, 6, -7} + (leftCam->startPos - Vec3{5, 6, -7}) * 0.07f;
  EXPECT_NEAR(left->Position().x, expected.x, 1e-5f);
  EXPECT_NEAR(left->Position().y, expected.y, 1e-5f);
  int frames = 1;
  // Each frame leaves 93 % of the distance, so gliding only approaches home. Exact equality needs
  // the final snap, and the limit of 500 keeps a missing snap from looping forever.
  while (left->Position() != leftCam->startPos && frames < 500) {
    const float before = (left->Position() - leftCam->startPos).Length();
    world.Step(0.016f);
    ++frames;
    if (left->Position() != leftCam->startPos) {
      EXPECT_LT((left->Position() - leftCam->startPos).Length(), before);
    }
  }
  EXPECT_EQ(left->Position(), leftCam->startPos) << "never snapped home";
  // A target that is destroyed sends it home too.
  leftCam->SetTarget(target);
  world.Destroy(target);
  world.RunFrames(200, 0.016f);
  EXPECT_EQ(left->Position(), leftCam->startPos);
}

// ---------------------------------------------------------------- TerrainScaler

struct SplitCase {
  SplitScreenControllerSplitMode mode;
  float factor;
};

class TerrainScaling : public SceneBehaviours, public ::testing::WithParamInterface<SplitCase> {};

// Sets the match's split mode at its first frame, as the match set-up does.
struct MatchSetup : engine::Behaviour {
  static constexpr int kExecutionOrder = -100;
  // Points to a local variable of the test, so no frame may be stepped once the test body has
  // ended.
  SplitScreenControllerSplitMode* mode;
  SplitScreenControllerSplitMode value;
  MatchSetup(SplitScreenControllerSplitMode* m, SplitScreenControllerSplitMode v) : mode(m), value(v) {}
  void OnStart() override { *mode = value; }
};

TEST_P(TerrainScaling, StretchesOnlyTheVerticalLayoutAlongX) {
  auto shared = std::make_shared<engine::Material>(engine::ShaderKind::Lit);
  // Both grounds start with this one material. Were it scaled in place, the second ground would
  // multiply the tiling again, and any other user of the material would change too.
  shared->SetTextureTiling(engine::Material::MainTexId(), {3, 2});
  SplitScreenControllerSplitMode mode = SplitScreenControllerSplitMode::Unset;
  // The terrain is created first, so only the execution order puts the set-up before it.
  engine::SceneObject* terrain = world.CreateObject("Terrain");
  engine::MeshRenderer* grounds[2];
  for (int i = 0; i < 2; ++i) {
    engine::SceneObject* g = world.CreateObject("Ground", terrain);
    g->SetLocalScale({2, 1.5f, 4});
    grounds[i] = g->AddBehaviour<engine::MeshRenderer>(engine::Mesh::Box(), shared);
  }
  // Takes a function, not a value: the mode is still Unset here and is read only after MatchSetup
  // has written it in the first frame.
  terrain->AddBehaviour<TerrainScaler>([&mode] { return mode; });
  world.CreateObject("GameManager")->AddBehaviour<MatchSetup>(&mode, GetParam().mode);
  world.Step(0.016f);

  const float f = GetParam().factor;
  for (engine::MeshRenderer* g : grounds) {
    // In the vertical layout the factor is about 1.135: the scale goes from 2 to 2.27 and the
    // tiling from 3 to 3.41, so the texture is repeated rather than stretched.
    EXPECT_NEAR(g->Object().LocalScale().x, 2 * f, 1e-5f);
    EXPECT_FLOAT_EQ(g->Object().LocalScale().y, 1.5f);
    EXPECT_FLOAT_EQ(g->Object().LocalScale().z, 4);
    const engine::Vec2 tiling = g->SharedMaterial()->GetTextureTiling(engine::Material::MainTexId());
    EXPECT_NEAR(tiling.x, 3 * f, 1e-5f);
    EXPECT_FLOAT_EQ(tiling.y, 2);
    EXPECT_NE(g->SharedMaterial(), shared) << "the ground works on its own material copy";
  }
  EXPECT_FLOAT_EQ(shared->GetTextureTiling(engine::Material::MainTexId()).x, 3);
}

INSTANTIATE_TEST_SUITE_P(SplitModes, TerrainScaling,
                         ::testing::Values(SplitCase{SplitScreenControllerSplitMode::None, 1},
                                           SplitCase{SplitScreenControllerSplitMode::Horizontal, 1},
                                           SplitCase{SplitScreenControllerSplitMode::Vertical, 84.0f / 74.0f}),
                         [](const auto& info) {
                           // GoogleTest needs a unique alphanumeric name for each case. Every
                           // branch builds a std::string because the lambda's return type is
                           // deduced and has to agree.
                           switch (info.param.mode) {
                             case SplitScreenControllerSplitMode::None: return std::string("None");
                             case SplitScreenControllerSplitMode::Horizontal: return std::string("Horizontal");
                             case SplitScreenControllerSplitMode::Vertical: return std::string("Vertical");
                             default: return std::string("Unset");
                           }
                         });

// ---------------------------------------------------------------- spinners and hiders

TEST_F(SceneBehaviours, RotateStopsAtTimeScaleZeroRotatorKeepsTurning) {
  engine::SceneObject* coin = world.CreateObject("Coin");
  coin->SetEulerAngles({0, 30, 0});
  coin->AddBehaviour<Rotate>();
  engine::SceneObject* wheel = world.CreateObject("LoadingWheel");
  auto* rotator = wheel->AddBehaviour<Rotator>();
  EXPECT_EQ(rotator->rotateAmount, (Vec3{0, 0, -10}));

  world.RunFrames(10, 0.05f);  // 0.5 s
  EXPECT_NEAR(coin->EulerAngles().y, 30 + 100 * 0.5f, 0.01f);
  // Half a second at -10 per second gives -5, which is read back as 355. The second run brings it
  // to 350 because Rotator ignores the time scale, while the coin stays at 80.
  EXPECT_NEAR(wheel->LocalEulerAngles().z, 360 - 5, 0.01f);

  engine::Time::SetTimeScale(0);
  const float coinBefore = coin->EulerAngles().y;
  world.RunFrames(10, 0.05f);
  EXPECT_NEAR(coin->EulerAngles().y, coinBefore, 1e-4f);
  EXPECT_NEAR(wheel->LocalEulerAngles().z, 360 - 10, 0.01f);
}

TEST_F(SceneBehaviours, DisableTimerCountsDownOnceAndIsNotRestored) {
  engine::SceneObject* popup = world.CreateObject("Popup");
  auto* t = popup->AddBehaviour<DisableTimer>(0.1f);
  world.RunFrames(4, 0.02f);
  EXPECT_TRUE(popup->ActiveSelf());
  // Four frames use 0.08 of the 0.1 s and six use 0.12. Five would land on zero, where float
  // rounding decides the outcome.
  world.RunFrames(2, 0.02f);
  EXPECT_FALSE(popup->ActiveSelf());
  EXPECT_LT(t->timer, 0);
  // The timer is not reset and stays below zero, so the next frame hides the object again.
  popup->SetActive(true);
  world.Step(0.02f);
  EXPECT_FALSE(popup->ActiveSelf()) << "a re-shown object hides in its next frame";
}

TEST_F(SceneBehaviours, DisableObjectAtStartHidesAtTheFirstFrame) {
  engine::SceneObject* o = world.CreateObject("Tutorial");
  o->AddBehaviour<DisableObjectAtStart>();
  EXPECT_TRUE(o->ActiveSelf());
  world.Step(0.016f);
  EXPECT_FALSE(o->ActiveSelf());
}

TEST_F(SceneBehaviours, DisableRootObjectOnClickHidesTheRootOrTheParent) {
  engine::SceneObject* root = world.CreateObject("Panel");
  engine::SceneObject* frame = world.CreateObject("Frame", root);
  engine::SceneObject* button = world.CreateObject("Close", frame);
  auto* click = button->AddBehaviour<DisableRootObjectOnClick>();
  click->DisableParentObject();
  EXPECT_FALSE(frame->ActiveSelf());
  EXPECT_TRUE(root->ActiveSelf());
  // Shown again so that the next call can prove it switches off the root alone: ActiveSelf is the
  // object's own flag and stays true under an inactive parent.
  frame->SetActive(true);
  click->DisableRootObject();
  EXPECT_FALSE(root->ActiveSelf());
  EXPECT_TRUE(frame->ActiveSelf());
  // On a root object the parent call does nothing.
  auto* lone = world.CreateObject("Lone")->AddBehaviour<DisableRootObjectOnClick>();
  lone->DisableParentObject();
  EXPECT_TRUE(lone->Object().ActiveSelf());
}

}  // namespace
