#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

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

// A held pose sets nothing while nothing changes, but whatever touches a part in between is
// undone on the next pass: the animated object itself moved, a part moved after it left the
// model, a part named as the path a track was looking for, and a refused pose refused again.
TEST_F(AnimatorFixture, AHeldPoseIsLaidAgainOnWhateverTouchedItsParts) {
  SceneObject* holder = world.CreateObject("Holder");
  model->SetParent(holder, false);
  SceneObject* tip = world.CreateObject("Tip", body);
  auto c = std::make_shared<AnimatorController>();
  AnimationClip hold{0.5f, false, {}};
  hold.tracks.push_back(AnimationTrack::Blend("", {}, {{0, -0.5f, 0}, {0, 0, 80}, {1, 1, 1}}));
  hold.tracks.push_back(AnimationTrack::Blend("Body/Arm", {}, {{}, {90, 0, 0}, {1, 1, 1}}));
  hold.tracks.push_back(AnimationTrack::Blend("Body/Tail", {}, {{0, 0, 1}, {}, {1, 1, 1}}));
  c->AddState("Hold", hold);
  AnimationClip broken{0.5f, false, {}};
  broken.tracks.push_back(AnimationTrack::Blend("Body", {}, {{std::numeric_limits<float>::infinity(), 0, 0}, {}, {1, 1, 1}}));
  c->AddState("Broken", broken);
  animator->SetController(c);
  animator->Play("Hold", 0, 0);
  animator->Update(1.0f);
  const Vec3 modelAt = model->LocalPosition();
  const Quat armTurn = arm->LocalRotation();
  const uint32_t still = arm->TransformVersion();
  animator->Update(0.1f);
  EXPECT_EQ(arm->TransformVersion(), still);

  model->SetLocalPosition({5, 5, 5});
  animator->Update(0.1f);
  EXPECT_EQ(model->LocalPosition(), modelAt) << "the animated object is a part too";

  SceneObject* elsewhere = world.CreateObject("Elsewhere");
  arm->SetParent(elsewhere, false);
  animator->Update(0.1f);
  arm->SetLocalRotation(Quat::Euler(0, 0, 45));
  animator->Update(0.1f);
  EXPECT_EQ(arm->LocalRotation(), armTurn) << "a part that left the model is still posed";

  tip->SetName("Tail");  // a rename is no change of the tree
  animator->Update(0.1f);
  EXPECT_EQ(tip->LocalPosition(), (Vec3{0, 0, 1})) << "found on the next pass";

  LogCapture log;
  animator->Play("Broken", 1, 1);
  animator->Update(0.1f);
  animator->Update(0.1f);
  animator->Update(0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3) << "the body's position is refused every pass";
}

// A held pose costs a pass nothing while its parts are in place, but a part still missing is
// looked for every pass: a rename, which is no change of the tree, brings it.
TEST_F(AnimatorFixture, AHeldPoseStillLooksForAMissingPart) {
  LogCapture log;
  SceneObject* tip = world.CreateObject("Tip", body);
  auto c = std::make_shared<AnimatorController>();
  AnimationClip hold{0.5f, false, {}};
  hold.tracks.push_back(AnimationTrack::Blend("Body/Arm", {}, {{}, {90, 0, 0}, {1, 1, 1}}));
  hold.tracks.push_back(AnimationTrack::Blend("Body/Tail", {}, {{0, 0, 1}, {}, {1, 1, 1}}));
  c->AddState("Hold", hold);
  animator->SetController(c);
  animator->Play("Hold", 0, 0);
  for (int i = 0; i < 8; ++i) world.Step(0.1f);  // at the end, and held for a while
  EXPECT_NEAR(ArmAngle(), 90, 1e-3f);
  tip->SetName("Tail");
  world.Step(0.1f);
  EXPECT_EQ(tip->LocalPosition(), (Vec3{0, 0, 1}));
}

// ---------------------------------------------------------------- against a plain reference

namespace {

// What an animator does, written out plainly: every layer advances, every track with a pose
// is evaluated through its function, the highest layer wins, and every part ever found is
// set to rest plus its pose through SetLocalPose, every pass.
class ReferencePoser {
 public:
  ReferencePoser(SceneObject& root, std::shared_ptr<const AnimatorController> c) : root_(root), controller_(std::move(c)) {}

  void SetController(std::shared_ptr<const AnimatorController> c) {
    layers_.clear();
    for (Part& p : parts_)
      if (SceneObject* o = root_.GetWorld().Resolve(p.handle)) {
        o->SetLocalPosition(p.restPosition);
        o->SetLocalRotation(p.restRotation);
        o->SetLocalScale(p.restScale);
      }
    controller_ = std::move(c);
  }
  void Play(const std::string& name, int layer, float time) {
    const AnimatorController::State* s = controller_->Find(name);
    if (!s || layer < -1) return;
    if (layer == -1) layer = 0;
    if (layer >= static_cast<int>(layers_.size())) layers_.resize(static_cast<size_t>(layer) + 1);
    Layer& l = layers_[static_cast<size_t>(layer)];
    if (time == Animator::kKeepTime) {
      if (l.state != s) l.time = 0;
    } else {
      l.time = std::isfinite(time) ? time : 0;
    }
    l.state = s;
  }
  void SetSpeed(float speed) { speed_ = speed; }
  size_t PartCount() const { return parts_.size(); }
  void Update(float seconds) {
    std::vector<std::pair<int, PartPose>> posed;
    for (Layer& l : layers_) {
      if (!l.state) continue;
      const AnimationClip& clip = l.state->clip;
      l.time += seconds * speed_ * l.state->speed / clip.length;
      if (!clip.loop) l.time = std::clamp(l.time, 0.0f, 1.0f);
      float t = l.time;
      if (clip.loop) t -= std::floor(t);
      for (const AnimationTrack& track : clip.tracks) {
        if (!track.pose) continue;
        const int part = PartFor(track.part);
        if (part >= 0) posed.emplace_back(part, track.pose(t));
      }
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
      SceneObject* o = root_.GetWorld().Resolve(parts_[i].handle);
      if (!o) continue;
      PartPose pose;
      for (const auto& [part, p] : posed)
        if (part == static_cast<int>(i)) pose = p;
      const Part& rest = parts_[i];
      o->SetLocalPose(rest.restPosition + pose.position, rest.restRotation * Quat::Euler(pose.rotation),
                      Vec3::Scale(rest.restScale, pose.scale));
    }
  }

 private:
  struct Layer {
    const AnimatorController::State* state = nullptr;
    float time = 0;
  };
  struct Part {
    std::string path;
    ObjectHandle handle;
    Vec3 restPosition, restScale;
    Quat restRotation;
  };
  int PartFor(const std::string& path) {
    for (size_t i = 0; i < parts_.size(); ++i)
      if (parts_[i].path == path) return root_.GetWorld().Resolve(parts_[i].handle) ? static_cast<int>(i) : -1;
    SceneObject* o = path.empty() ? &root_ : root_.Find(path);
    if (!o) return -1;
    parts_.push_back({path, o->Handle(), o->LocalPosition(), o->LocalScale(), o->LocalRotation()});
    return static_cast<int>(parts_.size() - 1);
  }
  SceneObject& root_;
  std::shared_ptr<const AnimatorController> controller_;
  float speed_ = 1;
  std::vector<Layer> layers_;
  std::vector<Part> parts_;
};

// Two copies of one model under a holder each: one posed by an Animator, one by the reference.
struct Twin {
  SceneObject* holder;
  SceneObject* model;
  SceneObject* outside;  // where a part is moved out of the model
  std::vector<SceneObject*> objects;  // model, body, arm, gear, then anything made later
};

Twin MakeTwin(World& world, const char* name) {
  Twin t;
  t.holder = world.CreateObject(std::string(name) + " Holder");
  t.outside = world.CreateObject(std::string(name) + " Outside");
  t.model = world.CreateObject("Model", t.holder);
  SceneObject* body = world.CreateObject("Body", t.model);
  body->SetLocalPosition({0, 1, 0});
  body->SetLocalRotation(Quat::Euler(0, 30, 0));
  SceneObject* arm = world.CreateObject("Arm", body);
  arm->SetLocalScale({1, 2, 1});
  SceneObject* gear = world.CreateObject("Gear", t.model);
  gear->SetLocalRotation(Quat::Euler(10, 0, -20));
  t.objects = {t.model, body, arm, gear};
  return t;
}

std::shared_ptr<AnimatorController> TwinController(bool other) {
  auto c = std::make_shared<AnimatorController>();
  AnimationClip move{0.7f, true, {}};
  move.tracks.push_back(AnimationTrack::Swing("Body", {4, 0, other ? 2.0f : 0.0f}, {0, 0.05f, 0}, 2));
  move.tracks.push_back(AnimationTrack::Swing("Gear", {4, 0, 6}, {0, 0.05f, 0}, 2, 0.1f));
  c->AddState("Move", move);
  AnimationClip strike{0.5f, false, {}};
  strike.tracks.push_back(AnimationTrack::Swing("Gear", {0, 0, -35}, {}, 0.5f));
  c->AddState("Strike", strike, 1.5f);
  AnimationClip fall{0.8f, false, {}};
  fall.tracks.push_back(AnimationTrack::Blend("", {}, {{0, -0.4f, 0}, {0, 0, 85}, {1, 1, 1}}));
  c->AddState("Fall", fall);
  AnimationClip shaped{0.4f, false, {}};
  shaped.tracks.push_back(AnimationTrack::Blend("Body/Arm", {{0, 0.25f, 0}, {0, 0, 20}, {1, 1, 1}}, {},
                                                Curve::Linear(0, 0, 1, 1)));
  c->AddState("Shaped", shaped);
  AnimationClip wobble{1.3f, true, {}};
  wobble.tracks.push_back({"Body/Arm", [](float t) { return PartPose{{t, 0, 0}, {0, 90 * t, 0}, {1, 1 + t, 1}}; }});
  wobble.tracks.push_back({"Body/Tail", [](float t) { return PartPose{{0, t, 0}, {}, {1, 1, 1}}; }});
  wobble.tracks.push_back({"Gear", {}});  // no pose: poses nothing
  c->AddState("Wobble", wobble, other ? 2.0f : 1.0f);
  AnimationClip idle{2, true, {}};
  idle.tracks.push_back(AnimationTrack::Swing("Body", {0, 0, 0}, {0, 0.015f, 0}, 1));
  c->AddState("Idle", idle);
  AnimationClip still{1, true, {}};
  still.tracks.push_back(AnimationTrack::Blend("Gear", {{}, {0, 0, 25}, {1, 1, 1}}, {{}, {0, 0, 25}, {1, 1, 1}}));
  c->AddState("Still", still);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  AnimationClip broken{0.5f, false, {}};
  broken.tracks.push_back({"Body", [nan](float t) { return PartPose{{0, t, 0}, {nan, 0, 0}, {1, 1, 1}}; }});
  broken.tracks.push_back(AnimationTrack::Blend("Gear", {}, {{inf, 0, 0}, {0, 0, 0}, {1, 1, 1}}));
  c->AddState("Broken", broken);
  return c;
}

}  // namespace

// A long run of plays, switches, layers, speeds (0 and backwards too), held poses, hand moves,
// a part moved out of the model, a part made late, freed parts and non-finite poses: every
// object's local pose and transform version stay what the plain reference gives, bit for bit.
TEST(AnimatorAgainstReference, EveryPoseAndVersionMatchesThroughALongRun) {
  World world;
  world.MakeCurrent();
  LogCapture log;
  const auto controller = TwinController(false), other = TwinController(true);
  Twin a = MakeTwin(world, "A"), b = MakeTwin(world, "B");
  auto* animator = a.model->AddBehaviour<Animator>(controller);
  animator->SetEnabled(false);  // driven by hand, with the reference
  ReferencePoser reference(*b.model, controller);

  const std::vector<std::string> states = {"Move", "Strike", "Fall", "Shaped", "Wobble", "Idle", "Still", "Broken"};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  auto both = [&](auto&& f) {
    f(a);
    f(b);
  };
  int frames = 0, refused = 0;
  for (int frame = 0; frame < 6000; ++frame) {
    const uint32_t roll = next(1000);
    if (roll < 30) {
      const std::string& s = states[next(static_cast<uint32_t>(states.size()))];
      const int layer = static_cast<int>(next(4)) - 1;
      const float time = next(3) == 0 ? Animator::kKeepTime : static_cast<float>(next(100)) / 80.0f;
      animator->Play(s, layer, time);
      reference.Play(s, layer, time);
    } else if (roll < 36) {
      const float speed = std::array{1.0f, 0.0f, 2.5f, -1.0f, 0.5f}[next(5)];
      animator->SetSpeed(speed);
      reference.SetSpeed(speed);
    } else if (roll < 40) {
      // Something else turns or moves a part (or the model itself) between passes.
      const size_t i = next(static_cast<uint32_t>(a.objects.size()));
      const Vec3 p{static_cast<float>(next(10)), 0, 1};
      both([&](Twin& t) {
        if (t.objects[i]) t.objects[i]->SetLocalPosition(p);
      });
      if (next(2)) both([&](Twin& t) {
        if (t.objects[i]) t.objects[i]->SetLocalRotation(Quat::Euler(0, static_cast<float>(i) * 7, 0));
      });
    } else if (roll < 42) {
      const bool back = next(2) != 0;
      animator->SetController(back ? controller : other);
      reference.SetController(back ? controller : other);
    } else if (roll < 43) {
      both([](Twin& t) { t.holder->SetLocalPosition(t.holder->LocalPosition() + Vec3{0.5f, 0, 0}); });
    } else if (roll == 43 && frame > 2000) {
      both([](Twin& t) { t.objects[3]->SetParent(t.outside, true); });  // the gear leaves the model
    }
    if (frame == 1500)
      both([&world](Twin& t) { t.objects.push_back(world.CreateObject("Tail", t.objects[1])); });
    if (frame == 3000) {
      // The arm goes; what was made in its place under the body is not the part that was found.
      both([&world](Twin& t) {
        world.Destroy(t.objects[2]);
        t.objects[2] = nullptr;
      });
      world.Step(0);
      both([&world](Twin& t) { t.objects.push_back(world.CreateObject("Arm", t.objects[1])); });
    }
    if (frame == 4500) both([](Twin& t) { t.model->SetParent(t.outside, false); });
    const float dt = std::array{1 / 60.0f, 0.0f, 1 / 30.0f, 0.25f}[next(8) / 2 % 4];
    // Refused poses are refused again every pass, by both.
    auto refusals = [&log] {
      int n = 0;
      for (const LogLine& line : log.Lines()) n += line.text.find("non-finite") != std::string::npos;
      log.Clear();
      return n;
    };
    refusals();
    animator->Update(dt);
    const int refusedByAnimator = refusals();
    reference.Update(dt);
    ASSERT_EQ(refusedByAnimator, refusals()) << "at frame " << frame;
    refused += refusedByAnimator;
    ++frames;
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (size_t i = 0; i < a.objects.size(); ++i) {
      if (!a.objects[i]) continue;
      const SceneObject& x = *a.objects[i];
      const SceneObject& y = *b.objects[i];
      const Vec3 xp = x.LocalPosition(), yp = y.LocalPosition(), xs = x.LocalScale(), ys = y.LocalScale();
      const Quat xq = x.LocalRotation(), yq = y.LocalRotation();
      ASSERT_TRUE(std::memcmp(&xp, &yp, sizeof xp) == 0 && std::memcmp(&xq, &yq, sizeof xq) == 0 &&
                  std::memcmp(&xs, &ys, sizeof xs) == 0)
          << "object " << i << " at frame " << frame;
      ASSERT_EQ(x.TransformVersion(), y.TransformVersion()) << "object " << i << " at frame " << frame;
    }
  }
  EXPECT_EQ(frames, 6000);
  EXPECT_GT(refused, 0) << "the broken state was played";
  // The animator keeps three parts in place and more on the heap: the run crossed over.
  EXPECT_GT(reference.PartCount(), 3u);
}
