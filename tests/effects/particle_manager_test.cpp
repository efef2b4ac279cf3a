/*
 * Checks which particle system a request reaches, where it is placed, and when requests are
 * ignored. Tests call PlayParticle on the manager, or drive it through a ParticleUnit being
 * enabled, disabled or touched, then look at the shared system of that kind: its position, its
 * particle count and whether it plays. The particle manager acts only after its own quiet period
 * and while a sound manager exists, so most tests build both first. The layer mapping and the look
 * of each kind are checked without a world.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "effects/effect_particle_systems.h"
#include "effects/particle_unit.h"
#include "effects_world.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"

using Particle = ParticleManager::Particle;
using Layer = ParticleManager::Layer;

namespace {

class ParticleManagerTest : public EffectsWorld {
 protected:
  // The two points lie 7 apart in x and in z, so an effect at the wrong one fails even the loosest
  // tolerance used below, 2.5 per axis.
  const engine::Vec3 objPos{3, 1, -2};
  const engine::Vec3 hitPos{-4, 2, 5};
};

void ExpectNear(engine::Vec3 a, engine::Vec3 b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(ParticleManagerTest, EachKindAppearsWhereItBelongs) {
  BuildManagers();
  struct Case {
    Particle kind;
    bool atHit;
    int minCount, maxCount;  // particles right after the request (0: a played programme)
  } cases[] = {
      {Particle::ShockWave, false, 0, 0},     {Particle::SmokePuff, false, 1, 1},
      {Particle::Launch, false, 0, 0},        {Particle::RockCollision, false, 0, 0},
      {Particle::MiniPuff, false, 1, 2},      {Particle::BloodSplat, true, 2, 3},
      {Particle::DestroyTrebuchet, true, 0, 0}, {Particle::DestroyCastle, false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string what = "kind " + std::to_string(static_cast<int>(c.kind));
    engine::ParticleSystem* system = particles->SystemOf(c.kind);
    ASSERT_NE(system, nullptr) << what;
    system->Clear();
    particles->PlayParticle(c.kind, objPos, hitPos);
    const engine::Vec3 expected = c.atHit ? hitPos : objPos;
    ExpectNear(system->Object().Position(), expected, 1e-5f, what);
    // Kinds with a count emit at once and never start playing. The others start a programme that
    // may have no particles yet, so it is advanced 0.05 s by hand before counting.
    if (c.maxCount > 0) {
      EXPECT_FALSE(system->IsPlaying()) << what << " should emit, not play";
      EXPECT_GE(system->ParticleCount(), c.minCount) << what;
      EXPECT_LE(system->ParticleCount(), c.maxCount) << what;
    } else {
      EXPECT_TRUE(system->IsPlaying()) << what;
      system->Simulate(0.05f);
      EXPECT_GT(system->ParticleCount(), 0) << what;
    }
    // The particles may start off centre and have already moved, hence a much wider tolerance than
    // for the system itself.
    for (const auto& p : system->Particles()) ExpectNear(p.position, expected, 2.5f, what);
  }
}

TEST_F(ParticleManagerTest, BigShockWaveAlsoPlaysTheShockWaveAtTheSamePlace) {
  BuildManagers();
  particles->PlayParticle(Particle::BigShockWave, objPos, hitPos);
  EXPECT_TRUE(particles->shockWave->IsPlaying());
  ExpectNear(particles->shockWave->Object().Position(), objPos, 1e-5f, "shock wave");
  ExpectNear(particles->bigShockWave->Object().Position(), objPos, 1e-5f, "big shock wave");
  EXPECT_EQ(particles->bigShockWave->ParticleCount(), 30);
}

TEST_F(ParticleManagerTest, TrebuchetDebrisSoundsItsImpactAtPitchOne) {
  BuildManagers();
  particles->PlayParticle(Particle::DestroyTrebuchet, objPos, hitPos);
  ASSERT_EQ(Played(), std::vector<std::string>{"sfx/impactTrebuchet"});
  // The impact is requested without random pitch, so pitch and gain arrive exactly as asked, with
  // no jitter to allow for.
  EXPECT_FLOAT_EQ(History()[0].pitch, 1);
  EXPECT_FLOAT_EQ(History()[0].gain, 0.35f);
}

TEST_F(ParticleManagerTest, RequestsThatDoNothing) {
  // During the quiet period, and without a sound manager.
  particleObject = ParticleManager::BuildObject(world, {});
  particles = ParticleManager::Registered();
  particles->PlayParticle(Particle::SmokePuff, objPos, hitPos);
  Seconds(0.3f);
  // Looked at after the quiet period has ended, so a request that was queued rather than dropped
  // would show here.
  EXPECT_EQ(particles->smokePuff->ParticleCount(), 0) << "quiet period";
  particles->PlayParticle(Particle::SmokePuff, objPos, hitPos);
  EXPECT_EQ(particles->smokePuff->ParticleCount(), 0) << "no sound manager";

  // The particle manager stays the same and only the sound manager is added. The request refused
  // above then works at the end, which shows that the missing sound manager was the reason.
  audioObject = AudioManager::BuildObject(world, assets, {});
  Seconds(0.3f);
  particles->PlayParticle(Particle::None, objPos, hitPos);
  particles->PlayParticle(static_cast<Particle>(42), objPos, hitPos);
  for (int32_t k = 1; k < ParticleManager::kParticleCount; ++k) {
    EXPECT_EQ(particles->SystemOf(static_cast<Particle>(k))->ParticleCount(), 0);
    EXPECT_FALSE(particles->SystemOf(static_cast<Particle>(k))->IsPlaying());
  }
  particles->PlayParticle(Particle::SmokePuff, objPos, hitPos);
  EXPECT_EQ(particles->smokePuff->ParticleCount(), 1);
}

TEST_F(ParticleManagerTest, ReloadedManagerRegistersDuplicateGoes) {
  BuildManagers();
  engine::SceneObject* duplicate = ParticleManager::BuildObject(world, {});
  // The duplicate removes itself during the next frames, so only the handle may be used
  // afterwards, not the pointer.
  const engine::ObjectHandle gone = duplicate->Handle();
  Seconds(0.3f);
  EXPECT_EQ(world.Resolve(gone), nullptr);
  EXPECT_EQ(ParticleManager::Registered(), particles);
  EXPECT_TRUE(ParticleManager::isEnabled);
  // The scene reloads: the old manager goes, the new one registers instead of leaving.
  world.Destroy(particleObject);
  world.Step(kFrame);
  // The flag is static and has to fall with the old manager; the next one raises it again after
  // its own quiet period.
  EXPECT_FALSE(ParticleManager::isEnabled);
  engine::SceneObject* next = ParticleManager::BuildObject(world, {});
  Seconds(0.3f);
  ASSERT_NE(ParticleManager::Registered(), nullptr);
  EXPECT_EQ(&ParticleManager::Registered()->Object(), next);
  EXPECT_TRUE(ParticleManager::isEnabled);
}

TEST(ParticleManagerLayers, GetLayerMapsToTheGameLayers) {
  const std::pair<Layer, int32_t> table[] = {
      {Layer::Terrain, GVar::LAYER_TERRAIN},         {Layer::Projectile, GVar::LAYER_PROJECTILES},
      {Layer::P1Unit, GVar::LAYER_P1_UNITS},         {Layer::P1Castle, GVar::LAYER_P1_CASTLE},
      {Layer::P1CastleUnit, GVar::LAYER_P1_CASTLE_UNITS}, {Layer::P2Unit, GVar::LAYER_P2_UNITS},
      {Layer::P2Castle, GVar::LAYER_P2_CASTLE},      {Layer::P2CastleUnit, GVar::LAYER_P2_CASTLE_UNITS},
  };
  engine::LogCapture log;
  for (auto [layer, number] : table) EXPECT_EQ(ParticleManager::GetLayer(layer), number);
  EXPECT_TRUE(log.Lines().empty());
  for (int32_t bad : {-1, 8, 100}) {
    // Emptied for each value, so the message found below was logged for this value and not for an
    // earlier one.
    log.Clear();
    EXPECT_EQ(ParticleManager::GetLayer(static_cast<Layer>(bad)), -1);
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Particle Layer not valid")) << bad;
  }
}

TEST(EffectParticleSystemsLook, EveryKindLooksDifferent) {
  std::set<std::tuple<float, float, float, float, float>> looks;
  for (int32_t k = 1; k < ParticleManager::kParticleCount; ++k) {
    const engine::ParticleSettings s = EffectParticleSystems::Settings(static_cast<Particle>(k));
    // Two kinds that agree in all five values share one entry, which makes the set smaller than
    // the number of kinds.
    looks.insert({s.startColor.r, s.startColor.g, s.startColor.b, s.startSize.max, s.startSpeed.max});
  }
  EXPECT_EQ(looks.size(), static_cast<size_t>(ParticleManager::kParticleCount - 1));
  EXPECT_GT(EffectParticleSystems::Settings(Particle::BloodSplat).gravity, 0) << "blood drops fall";
}

// ---------------------------------------------------------------- ParticleUnit

class ParticleUnitTest : public EffectsWorld {
 protected:
  // The object stays inactive until all fields are set, because activation already plays the
  // enable effect at (1, 1, 0). Layers and effects pair up by index.
  ParticleUnit* MakeUnit(std::vector<Layer> layers, std::vector<Particle> effects) {
    engine::SceneObject* o = world.CreateObject("Rock");
    o->SetPosition({1, 1, 0});
    o->SetActive(false);
    auto* u = o->AddBehaviour<ParticleUnit>();
    u->enableParticle = Particle::Launch;
    u->disableParticle = Particle::SmokePuff;
    u->triggerLayers = std::move(layers);
    u->triggerParticles = std::move(effects);
    o->SetActive(true);
    return u;
  }
};

TEST_F(ParticleUnitTest, EnableDisableAndContactEffects) {
  BuildManagers();
  ParticleUnit* u = MakeUnit({Layer::P2Unit}, {Particle::BloodSplat});
  EXPECT_TRUE(particles->launch->IsPlaying());
  ExpectNear(particles->launch->Object().Position(), {1, 1, 0}, 1e-5f, "launch");
  Seconds(0.3f);
  // Each kind has one system that moves to wherever it is asked to appear, so its position tells
  // which contact was the last to take effect. A muted contact leaves it at x = 5.
  engine::Collider* first = ColliderOn(GVar::LAYER_P2_UNITS, {5, 0, 0});
  engine::Collider* second = ColliderOn(GVar::LAYER_P2_UNITS, {7, 0, 0});
  u->OnContactBegin(*first);
  ExpectNear(particles->bloodSplatter->Object().Position(), {5, 0, 0}, 1e-5f, "blood at the struck unit");
  Seconds(1.0f);
  u->OnContactBegin(*second);  // within 1.5 s: muted
  ExpectNear(particles->bloodSplatter->Object().Position(), {5, 0, 0}, 1e-5f, "second hit within 1.5 s");
  // Now 1.6 s after the first hit, just past the 1.5 s during which this layer is muted.
  Seconds(0.6f);
  u->OnContactBegin(*second);
  ExpectNear(particles->bloodSplatter->Object().Position(), {7, 0, 0}, 1e-5f, "after the cooldown");
  u->Object().SetActive(false);
  EXPECT_EQ(particles->smokePuff->ParticleCount(), 1);
}

TEST_F(ParticleUnitTest, AnInvalidLayerNeverFires) {
  BuildManagers();
  // Has to exist before the unit does, since the message is logged while the unit resolves its
  // layers.
  engine::LogCapture log;
  ParticleUnit* u = MakeUnit({static_cast<Layer>(12)}, {Particle::RockCollision});
  Seconds(0.3f);
  EXPECT_EQ(u->layers, std::vector<int32_t>{-1});
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Particle Layer not valid"));
  // The invalid entry is kept as -1, which none of these collider layers equals, so no contact can
  // match it.
  for (int layer : {0, GVar::LAYER_TERRAIN, 31}) u->OnContactBegin(*ColliderOn(layer));
  EXPECT_FALSE(particles->rockCollision->IsPlaying());
}

}  // namespace
