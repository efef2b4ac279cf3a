/*
 * Exercises a particle system on two clocks: some tests pass time straight to Simulate, others
 * step the world and let its frames age the particles. Particles come from bursts and a rate while
 * the system plays, or from Emit whether it plays or not, and they die when their lifetime is used
 * up. Each test makes its world current before creating objects in it.
 */
#include <gtest/gtest.h>

#include "platform/render/particle_system.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

// A one-second programme with a single burst at time 0. A count of 0 makes that burst release
// nothing, for tests that bring particles in by hand with Emit.
ParticleSettings Burst(int count, float lifetime) {
  ParticleSettings s;
  s.duration = 1;
  s.startLifetime = lifetime;
  s.bursts = {{0, count}};
  return s;
}

}  // namespace

TEST(ParticleSystem, EmitReleasesAtOnceAndParticlesDieAtTheEndOfTheirLives) {
  World world;
  world.MakeCurrent();
  auto* ps = world.CreateObject("Smoke")->AddBehaviour<ParticleSystem>(Burst(0, 0.5f));
  ps->Object().SetPosition({3, 1, 0});
  ps->Emit(3);
  EXPECT_EQ(ps->ParticleCount(), 3);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_NEAR(ps->Particles()[0].position.x, 3, 0.2f);  // inside the emitter sphere
  // 0.4 s is short of the 0.5 s lifetime, while the next 0.2 s takes the age to 0.6 s.
  ps->Simulate(0.4f);
  EXPECT_EQ(ps->ParticleCount(), 3);
  ps->Simulate(0.2f);
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST(ParticleSystem, PlayRunsBurstsAndRateForItsDurationAndStopsUnlessLooping) {
  World world;
  world.MakeCurrent();
  // A lifetime of 5 s outlasts the 3 s simulated below, so no particle dies and the counts simply
  // add up.
  ParticleSettings s = Burst(10, 5);
  s.rateOverTime = 20;
  s.bursts.push_back({0.5f, 4});
  auto* ps = world.CreateObject("Shock")->AddBehaviour<ParticleSystem>(s);
  ps->Play();
  ps->Simulate(0.25f);
  // The rate gives 20 * 0.25 = 5 on top of the first burst. The burst at 0.5 s is not due yet.
  EXPECT_EQ(ps->ParticleCount(), 10 + 5);
  ps->Simulate(0.75f);
  EXPECT_EQ(ps->ParticleCount(), 10 + 20 + 4);
  // The programme has ended but its particles live on, which is the difference between playing and
  // alive.
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_TRUE(ps->IsAlive());

  ps->Settings().looping = true;
  ps->Play();
  ps->Simulate(2.0f);  // two cycles: each has its burst of 10 and 4 and 20 from the rate
  EXPECT_EQ(ps->ParticleCount(), 34 + 2 * 34);
  EXPECT_TRUE(ps->IsPlaying());
}

TEST(ParticleSystem, StopAndPlayReachChildSystems) {
  World world;
  world.MakeCurrent();
  auto* parent = world.CreateObject("Fireball")->AddBehaviour<ParticleSystem>(Burst(1, 1));
  SceneObject* childObj = world.CreateObject("Sparks", &parent->Object());
  auto* child = childObj->AddBehaviour<ParticleSystem>(Burst(1, 1));
  parent->Settings().looping = child->Settings().looping = true;
  parent->Play();
  EXPECT_TRUE(child->IsPlaying());
  parent->Stop();
  EXPECT_FALSE(child->IsPlaying());
  // Passing false keeps the call to the one system, so the parent's stop below leaves the child
  // running.
  child->Play(false);
  parent->Stop(false);
  EXPECT_TRUE(child->IsPlaying());
  child->Emit(3);
  // The second true also removes living particles, here the 3 just emitted.
  parent->Stop(true, true);
  EXPECT_EQ(child->ParticleCount(), 0);
}

TEST(ParticleSystem, ColourOverLifetimeTintsTheBillboards) {
  World world;
  world.MakeCurrent();
  ParticleSettings s = Burst(0, 1);
  s.startSpeed = 0;
  s.useColorOverLifetime = true;
  std::string err;
  ASSERT_TRUE(Gradient::Create({{0, Color::White()}, {1, Color::Red()}}, {{0, 1}, {1, 0}}, s.colorOverLifetime, err));
  auto* ps = world.CreateObject("Blood")->AddBehaviour<ParticleSystem>(s);
  ps->Emit(1);
  // Half of the 1 s lifetime puts the gradient midway: red stays 1, green falls from 1 to 0.5 and
  // alpha from 1 to 0.5.
  ps->Simulate(0.5f);
  WorldGeometryBuilder out;
  ps->AppendGeometry(out, {{0, 0, -10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  ASSERT_EQ(out.Entries().size(), 1u);
  // One billboard is two triangles of three vertices each.
  ASSERT_EQ(out.Entries()[0].vertices.size(), 6u);
  Color c = out.Entries()[0].vertices[0].color;
  EXPECT_NEAR(c.r, 1, 1e-4f);
  EXPECT_NEAR(c.g, 0.5f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
}

TEST(ParticleSystem, FollowsScaledTimeSoAFrozenClockFreezesIt) {
  World world;
  world.MakeCurrent();
  auto* ps = world.CreateObject("Puff")->AddBehaviour<ParticleSystem>(Burst(0, 0.1f));
  world.Step(0.016f);
  ps->Emit(5);
  Time::SetTimeScale(0);
  // Frames still run at time scale 0 but age nothing. At scale 1 the same 20 frames amount to 0.32
  // s, well past the 0.1 s lifetime.
  world.RunFrames(20, 0.016f);
  EXPECT_EQ(ps->ParticleCount(), 5);
  Time::SetTimeScale(1);
  world.RunFrames(20, 0.016f);
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST(ParticleSystem, NeverTouchesTheGameRandomStream) {
  World world;
  world.MakeCurrent();
  auto* a = world.CreateObject("a")->AddBehaviour<ParticleSystem>(Burst(0, 1));
  auto* b = world.CreateObject("b")->AddBehaviour<ParticleSystem>(Burst(0, 1));
  a->SetRandomSeed(7);
  b->SetRandomSeed(7);
  a->Emit(4);
  b->Emit(4);
  // The first system drew all its numbers before the second began, so equal velocities show that
  // they do not share one stream.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a->Particles()[i].velocity, b->Particles()[i].velocity);
  ParticleSettings cap = Burst(0, 1);
  cap.maxParticles = 3;
  auto* c = world.CreateObject("c")->AddBehaviour<ParticleSystem>(cap);
  // Emit fills the system up to its cap of 3 and drops the other 7.
  c->Emit(10);
  EXPECT_EQ(c->ParticleCount(), 3);
}

namespace {
class HitCounter : public Behaviour, public ParticleCollisionListener {
 public:
  void OnParticleCollision(ParticleSystem&) override { ++hits; }
  int hits = 0;
};
}  // namespace

TEST(ParticleSystem, CollidingParticlesBounceAndTellTheObjectTheyHitOncePerStep) {
  World world;
  world.MakeCurrent();
  SceneObject* ground = world.CreateObject("Ground");
  auto* counter = ground->AddBehaviour<HitCounter>();
  ParticleSettings s = Burst(0, 10);
  // With no starting speed and a point as shape, the five particles fall as one and reach the
  // ground in the same step.
  s.startSpeed = 0;
  s.gravity = 10;
  s.bounce = 0.5f;
  s.shape = ParticleShape::Point;
  // The plane y = 0 stands in for the physics ray cast the game supplies.
  s.collisionQuery = [&](Vec3 from, Vec3 to, ParticleHit& hit) {
    if (from.y < 0 || to.y >= 0) return false;
    // The share of the step travelled before the plane is met: from 0.3 to -0.1 it is 0.3 / 0.4 =
    // 0.75. The test above leaves from.y at 0 or more and to.y below 0, so the divisor is
    // positive.
    float t = from.y / (from.y - to.y);
    hit = {ground, Vec3::Lerp(from, to, t), {0, 1, 0}};
    return true;
  };
  auto* ps = world.CreateObject("Debris")->AddBehaviour<ParticleSystem>(s);
  ps->Object().SetPosition({0, 1, 0});
  ps->Emit(5);
  // Falling 1 unit at gravity 10 takes about 0.45 s, some 23 steps. The limit of 100 turns a
  // missed collision into a failure instead of an endless loop.
  int steps = 0;
  while (counter->hits == 0 && steps < 100) ps->Simulate(0.02f), ++steps;
  EXPECT_EQ(counter->hits, 1);  // five particles, one step: one notification
  for (const Particle& p : ps->Particles()) {
    EXPECT_GE(p.position.y, 0);
    EXPECT_GT(p.velocity.y, 0);  // on its way back up
  }
  ps->Settings().lifetimeLoss = 1;  // the next bounce ends them
  // 200 steps are 4 s, far less than the 10 s lifetime, so it must be the bounce that ends the
  // particles.
  for (int i = 0; i < 200 && ps->ParticleCount() > 0; ++i) ps->Simulate(0.02f);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_EQ(counter->hits, 2);
}

// Stopped with nothing alive, a system's frames do nothing: it sleeps, and whatever could give its
// frames work again wakes it in time for its next frame.
TEST(ParticleSystem, AnIdleSystemSleepsUntilItEmitsPlaysOrHasItsSettingsEdited) {
  World world;
  world.MakeCurrent();
  ParticleSettings settings = Burst(2, 0.1f);
  // Keeps the burst from starting by itself, so the system is idle from the beginning.
  settings.playOnEnable = false;
  auto* ps = world.CreateObject("Smoke")->AddBehaviour<ParticleSystem>(settings);
  world.RunFrames(2, 0.02f);
  EXPECT_TRUE(ps->UpdatesAsleep());
  ps->Emit(3);
  // Three frames bring the age to 0.06 s of the 0.1 s lifetime, and the three after that to 0.12
  // s, when the system is empty and sleeps again.
  world.RunFrames(3, 0.02f);
  EXPECT_EQ(ps->ParticleCount(), 3) << "aged by its frames";
  EXPECT_FALSE(ps->UpdatesAsleep());
  world.RunFrames(3, 0.02f);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_TRUE(ps->UpdatesAsleep());
  ps->Play(false);
  world.Step(0.02f);
  EXPECT_EQ(ps->ParticleCount(), 2) << "its burst";
  world.RunFrames(60, 0.02f);  // its one-second programme ends, its particles die
  ASSERT_TRUE(ps->UpdatesAsleep());
  // Bursts edited out of order are put in order by its next frame, as ever.
  ps->Settings().bursts = {{0.5f, 1}, {0.2f, 1}};
  // A single step is enough: the edit woke the system, and the burst at 0.2 s now comes before the
  // one at 0.5 s.
  world.Step(0.02f);
  EXPECT_EQ(ps->Settings().bursts[0].time, 0.2f);
}
