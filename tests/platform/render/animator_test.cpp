#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/log.h"
#include "platform/render/animator.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

// A model with a body that bobs in "Move" (looping, 1 s) and an arm that strikes in
// "Attack" (one-shot, 0.5 s): rotation of the arm = 90° × normalised time.
class AnimatorFixture : public ::testing::Test {
 protected:
  AnimatorFixture() {
    world.MakeCurrent();
    auto c = std::make_shared<AnimatorController>();
    AnimationClip move;
    move.length = 1;
    move.loop = true;
    move.tracks.push_back({"Body", [](float t) { return PartPose{{0, t, 0}, {}, {1, 1, 1}}; }});
    c->AddState("Move", move);
    AnimationClip attack;
    attack.length = 0.5f;
    attack.loop = false;
    attack.tracks.push_back(AnimationTrack::Blend("Body/Arm", {}, {{}, {90, 0, 0}, {1, 1, 1}}));
    c->AddState("Attack", attack);
    model = world.CreateObject("Model");
    body = world.CreateObject("Body", model);
    body->SetLocalPosition({0, 1, 0});
    arm = world.CreateObject("Arm", body);
    animator = model->AddBehaviour<Animator>(c);
  }

  float ArmAngle() const { return arm->LocalEulerAngles().x; }

  World world;
  SceneObject* model;
  SceneObject* body;
  SceneObject* arm;
  Animator* animator;
};

}  // namespace

TEST_F(AnimatorFixture, PlayStartsAtTheGivenNormalisedTimeAndImmediateUpdateAppliesIt) {
  animator->Play("Move", 0, 0.25f);
  EXPECT_FLOAT_EQ(body->LocalPosition().y, 1);  // nothing applied until an update
  animator->Update(0);
  EXPECT_FLOAT_EQ(body->LocalPosition().y, 1.25f);
  auto info = animator->GetCurrentStateInfo(0);
  EXPECT_TRUE(info.IsName("Move"));
  EXPECT_FLOAT_EQ(info.normalizedTime, 0.25f);
  world.Step(0.1f);
  EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.35f, 1e-5f);
  EXPECT_NEAR(body->LocalPosition().y, 1.35f, 1e-5f);
}

TEST_F(AnimatorFixture, LoopingStatesWrapAndOneShotsHoldTheirLastPose) {
  animator->Play("Move", -1, 0.9f);
  animator->Update(0.2f);
  EXPECT_NEAR(animator->GetCurrentStateInfo().normalizedTime, 1.1f, 1e-5f);
  EXPECT_NEAR(body->LocalPosition().y, 1.1f, 1e-5f);  // pose at 0.1 of the second loop
  EXPECT_TRUE(animator->IsPlaying());

  animator->Play("Attack", 0, 0);
  animator->Update(0.25f);
  EXPECT_NEAR(ArmAngle(), 45, 1e-3f);
  EXPECT_FLOAT_EQ(body->LocalPosition().y, 1);  // the body is back at rest: no state poses it
  animator->Update(1.0f);
  EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().normalizedTime, 1);
  EXPECT_FALSE(animator->IsPlaying());
  EXPECT_NEAR(ArmAngle(), 90, 1e-3f);
}

TEST_F(AnimatorFixture, PlayingTheSameStateWithoutATimeDoesNotRestartIt) {
  animator->Play("Move", 0, 0.5f);
  animator->Update(0);
  animator->Play("Move");
  animator->Update(0);
  EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().normalizedTime, 0.5f);
  animator->Play("Move", 0, 0);
  animator->Update(0);
  EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo().normalizedTime, 0);
}

TEST_F(AnimatorFixture, LayersPlayTogetherAndSpeedScalesTime) {
  animator->Play("Move", 0, 0);
  animator->Play("Attack", 1, 0);
  animator->SetSpeed(2);
  animator->Update(0.125f);
  EXPECT_NEAR(body->LocalPosition().y, 1.25f, 1e-5f);
  EXPECT_NEAR(ArmAngle(), 45, 1e-3f);
  EXPECT_EQ(animator->LayerCount(), 2);
}

TEST_F(AnimatorFixture, UnknownStatesAndPartsWarnOnceAndChangeNothing) {
  LogCapture log;
  animator->Play("Move", 0, 0.5f);
  animator->Play("Fly");
  animator->Play("Fly");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(animator->GetCurrentStateInfo().IsName("Move"));

  auto c = std::make_shared<AnimatorController>();
  AnimationClip broken;
  broken.tracks.push_back({"Tail", [](float) { return PartPose{}; }});
  c->AddState("Wag", broken);
  c->AddState("Zero", AnimationClip{0, true, {}});
  EXPECT_FALSE(c->HasState("Zero"));
  animator->SetController(c);
  animator->Play("Wag", 0, 0);
  animator->Update(0.1f);
  animator->Update(0.1f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);  // the unknown state, the zero length, the missing part
}

// The arm's rotation is remembered between updates; it must still follow every change of
// pose, including a return to a pose seen before, and be the same bits as computed afresh.
TEST_F(AnimatorFixture, ARememberedRotationFollowsEveryChangeOfPose) {
  arm->SetLocalRotation(Quat::Euler(0, 30, 0));
  auto c = std::make_shared<AnimatorController>();
  for (const char* name : {"Tilt", "Turn"}) {
    AnimationClip clip;
    clip.length = 1;
    clip.loop = true;
    const Vec3 degrees = name[1] == 'i' ? Vec3{20, 0, 10} : Vec3{0, 45, 0};
    clip.tracks.push_back({"Body/Arm", [degrees](float) { return PartPose{{}, degrees, {1, 1, 1}}; }});
    c->AddState(name, clip);
  }
  animator->SetController(c);
  const Quat rest = Quat::Euler(0, 30, 0).Normalized();
  auto expect = [&](Vec3 degrees) {
    const Quat want = (rest * Quat::Euler(degrees)).Normalized();
    const Quat got = arm->LocalRotation();
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(Quat)), 0)
        << got.x << " " << got.y << " " << got.z << " " << got.w << " for " << degrees.x << "," << degrees.y;
  };
  for (int round = 0; round < 2; ++round) {
    animator->Play("Tilt", 0, 0);
    animator->Update(0);
    expect({20, 0, 10});
    animator->Update(0.1f);
    expect({20, 0, 10});
    animator->Play("Turn", 0, 0);
    animator->Update(0);
    expect({0, 45, 0});
  }
  // No state poses the arm any more: back to rest.
  animator->SetController(c);
  animator->Update(0);
  expect({0, 0, 0});
}

TEST_F(AnimatorFixture, AnUpdateIsOneTransformChangePerPart) {
  animator->Play("Move", 0, 0.25f);
  animator->Play("Attack", 1, 0);
  animator->Update(0);
  const uint32_t before = arm->TransformVersion();
  const uint32_t bodyBefore = body->TransformVersion();
  animator->Update(0.1f);
  // The body is posed once (position, rotation and scale together); the arm below it moves
  // with it and is posed itself.
  EXPECT_EQ(body->TransformVersion() - bodyBefore, 1u);
  EXPECT_EQ(arm->TransformVersion() - before, 2u);
  EXPECT_NEAR(arm->Position().y, 1.35f, 1e-5f) << "the arm's world cache followed its parent";
}

TEST_F(AnimatorFixture, AHeldPoseIsKeptExactlyAndTakesBackAPartMovedByHand) {
  animator->Play("Attack", 0, 0);
  animator->Update(1.0f);  // past the end: held at normalised time 1
  const Quat held = arm->LocalRotation();
  const Vec3 heldAt = arm->LocalPosition();
  EXPECT_NEAR(ArmAngle(), 90, 1e-3f);
  const uint32_t still = arm->TransformVersion();
  animator->Update(0.1f);
  animator->Update(0.1f);
  EXPECT_EQ(arm->LocalRotation(), held);
  EXPECT_EQ(arm->TransformVersion(), still) << "a pose that does not change moves nothing";

  // Whatever else turned the part, the held pose is laid on it again, bit for bit.
  arm->SetLocalRotation(Quat::Euler(0, 0, 45));
  arm->SetLocalPosition({3, 0, 0});
  animator->Update(0.1f);
  EXPECT_EQ(arm->LocalRotation(), held);
  EXPECT_EQ(arm->LocalPosition(), heldAt);

  // Played again from the start, the time moves and the pose follows it.
  animator->Play("Attack", 0, 0);
  animator->Update(0.25f);
  EXPECT_NEAR(ArmAngle(), 45, 1e-3f);
}

TEST_F(AnimatorFixture, AStateAgainAtTheSameTimeGivesTheSamePoseAsAFreshAnimator) {
  animator->Play("Move", 0, 0.3f);
  animator->Play("Attack", 1, 0.6f);
  animator->Update(0);
  animator->Update(0);
  const Vec3 bodyAt = body->LocalPosition();
  const Quat armTurn = arm->LocalRotation();
  // Another model, posed once at the same times.
  SceneObject* other = world.CreateObject("Other");
  SceneObject* otherBody = world.CreateObject("Body", other);
  otherBody->SetLocalPosition({0, 1, 0});
  SceneObject* otherArm = world.CreateObject("Arm", otherBody);
  auto* fresh = other->AddBehaviour<Animator>(animator->Controller());
  fresh->Play("Move", 0, 0.3f);
  fresh->Play("Attack", 1, 0.6f);
  fresh->Update(0);
  EXPECT_EQ(otherBody->LocalPosition(), bodyAt);
  EXPECT_EQ(otherArm->LocalRotation(), armTurn);
}

TEST_F(AnimatorFixture, APartWhoseObjectIsFreedIsLeftAloneAndItsPathIsNotTakenAgain) {
  animator->Play("Move", 0, 0.25f);
  animator->Play("Attack", 1, 0.5f);
  animator->Update(0);
  EXPECT_NEAR(ArmAngle(), 45, 1e-3f);
  // The arm goes; a new object takes its slot (and its name, under the same parent).
  world.Destroy(arm);
  world.Step(0);
  SceneObject* again = world.CreateObject("Arm", body);
  const Quat untouched = again->LocalRotation();
  const uint32_t version = again->TransformVersion();
  LogCapture log;
  animator->Update(0.1f);
  EXPECT_EQ(again->LocalRotation(), untouched) << "the new object is not the part that was found";
  EXPECT_EQ(again->TransformVersion(), version + 1) << "moved with the body only";
  EXPECT_NEAR(body->LocalPosition().y, 1.35f, 1e-5f) << "the other parts play on";
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}
