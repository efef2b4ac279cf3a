/*
 * Defines the look of each particle effect in code and builds the systems. Settings maps a kind to
 * its parameters, mostly through the Ring and Chunks helpers, which both start from Base and its
 * fade-out. Build walks a table, creates one child object per effect and stores each new system in
 * the matching field of the manager. A new effect needs both a case in Settings and a table entry
 * in Build.
 */
#include "effects/effect_particle_systems.h"

#include <string>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace {

using engine::Color;
using engine::ParticleSettings;
using engine::ParticleShape;

// Opaque at birth, gone at the end of life.
engine::Gradient FadeOut() {
  engine::Gradient g;
  std::string error;
  // Only alpha keys are given: 1 at birth, 0.8 at 60% of life and 0 at the end, so most of the
  // fade falls in the last part.
  engine::Gradient::Create({}, {{0, 1}, {0.6f, 0.8f}, {1, 0}}, g, error);
  return g;
}

// Sets only lifetime, colour and fade; whatever a caller leaves alone keeps the ParticleSettings
// default.
ParticleSettings Base(float lifetimeMin, float lifetimeMax, Color color) {
  ParticleSettings s;
  s.startLifetime = {lifetimeMin, lifetimeMax};
  s.startColor = color;
  s.useColorOverLifetime = true;
  s.colorOverLifetime = FadeOut();
  return s;
}

void Growing(ParticleSettings& s, float endFactor) {
  s.useSizeOverLifetime = true;
  s.sizeOverLifetime = engine::Curve::Linear(0, 1, 1, endFactor);
}

// A flat ring: a cone opened almost to the horizontal, launched fast and braked hard.
ParticleSettings Ring(int count, float speed, float size, Color color) {
  ParticleSettings s = Base(0.35f, 0.5f, color);
  s.duration = 0.1f;
  s.bursts = {{0, count}};
  s.shape = ParticleShape::Cone;
  s.coneAngle = 88;
  s.shapeRadius = 0.1f;
  s.startSpeed = {speed * 0.9f, speed};
  s.startSize = size;
  s.drag = 4;
  Growing(s, 2);
  return s;
}

// Chunks thrown up that fall back under gravity.
ParticleSettings Chunks(int count, float speed, float size, Color color, float lifetime) {
  // The arguments are upper limits, and each particle varies below them. For DestroyTrebuchet that
  // means a life of 0.98 to 1.4 seconds, a speed of 2.25 to 4.5 and a size of 0.15 to 0.25.
  ParticleSettings s = Base(lifetime * 0.7f, lifetime, color);
  s.duration = 0.1f;
  s.bursts = {{0, count}};
  s.shape = ParticleShape::Hemisphere;
  s.shapeRadius = 0.3f;
  s.startSpeed = {speed * 0.5f, speed};
  s.startSize = {size * 0.6f, size};
  s.gravity = 9;
  return s;
}

}  // namespace

ParticleSettings EffectParticleSystems::Settings(ParticleManager::Particle kind) {
  using P = ParticleManager::Particle;
  const Color dust{0.78f, 0.70f, 0.55f};
  switch (kind) {
    case P::ShockWave: return Ring(40, 7, 0.35f, dust);
    case P::BigShockWave: return Ring(30, 12, 0.7f, Color{0.70f, 0.62f, 0.48f});
    case P::SmokePuff: {
      // Neither puff sets a duration, burst or rate, so their emission follows the defaults.
      ParticleSettings s = Base(0.9f, 1.3f, Color{0.55f, 0.55f, 0.55f, 0.8f});
      s.shape = ParticleShape::Sphere;
      s.shapeRadius = 0.15f;
      s.startSpeed = {0.2f, 0.4f};
      s.startSize = {0.6f, 0.8f};
      s.gravity = -0.3f;  // drifts up
      Growing(s, 2.2f);
      return s;
    }
    case P::MiniPuff: {
      ParticleSettings s = Base(0.4f, 0.6f, Color{0.85f, 0.85f, 0.82f, 0.8f});
      s.shape = ParticleShape::Sphere;
      s.shapeRadius = 0.05f;
      s.startSpeed = {0.3f, 0.6f};
      s.startSize = {0.15f, 0.25f};
      Growing(s, 1.8f);
      return s;
    }
    case P::Launch: {
      ParticleSettings s = Base(0.25f, 0.4f, Color{0.95f, 0.90f, 0.75f, 0.9f});
      s.duration = 0.15f;
      s.bursts = {{0, 12}};
      s.shape = ParticleShape::Cone;
      s.coneAngle = 30;
      s.startSpeed = {2, 3.5f};
      s.startSize = {0.12f, 0.2f};
      s.drag = 3;
      return s;
    }
    case P::BloodSplat: {
      // Chunks is used for its motion and look; the zero-count burst it adds is removed again
      // below.
      ParticleSettings s = Chunks(0, 2.5f, 0.12f, Color{0.70f, 0.02f, 0.02f}, 0.6f);
      s.bursts.clear();  // emitted on request only
      s.shapeRadius = 0.05f;
      return s;
    }
    case P::RockCollision: return Chunks(14, 3, 0.18f, Color{0.50f, 0.48f, 0.45f}, 0.9f);
    case P::DestroyTrebuchet: return Chunks(24, 4.5f, 0.25f, Color{0.45f, 0.30f, 0.15f}, 1.4f);
    case P::DestroyCastle: {
      // Debris and dust rising for two seconds.
      ParticleSettings s = Chunks(40, 6, 0.45f, Color{0.42f, 0.36f, 0.30f}, 2.0f);
      // Replaces the 0.1 seconds from Chunks so the rate has time to act: 60 per second over 2
      // seconds adds 120 particles to the burst of 40.
      s.duration = 2;
      s.rateOverTime = 60;
      s.shapeRadius = 2;
      return s;
    }
    case P::None: break;
  }
  // Reached for None and for values outside the enum, which get default settings with a very short
  // duration.
  ParticleSettings none;
  none.duration = 0.01f;
  return none;
}

void EffectParticleSystems::Build(engine::SceneObject& parent, ParticleManager& manager) {
  using P = ParticleManager::Particle;
  struct Entry {
    P kind;
    const char* name;
    // A pointer to a member of ParticleManager, which lets the loop below fill a different field
    // for each entry.
    engine::ParticleSystem* ParticleManager::*slot;
  };
  static constexpr Entry kEntries[] = {
      {P::ShockWave, "ShockWave", &ParticleManager::shockWave},
      {P::SmokePuff, "SmokePuff", &ParticleManager::smokePuff},
      {P::Launch, "Launch", &ParticleManager::launch},
      {P::RockCollision, "RockCollision", &ParticleManager::rockCollision},
      {P::MiniPuff, "MiniPuff", &ParticleManager::miniPuff},
      {P::BloodSplat, "BloodSplat", &ParticleManager::bloodSplatter},
      {P::DestroyTrebuchet, "DestroyTrebuchet", &ParticleManager::destroyTrebuchet},
      {P::BigShockWave, "BigShockWave", &ParticleManager::bigShockWave},
      {P::DestroyCastle, "DestroyCastle", &ParticleManager::destroyCastle},
  };
  engine::World& world = parent.GetWorld();
  for (const Entry& e : kEntries) {
    engine::SceneObject* child = world.CreateObject(e.name, &parent);
    manager.*e.slot = child->AddBehaviour<engine::ParticleSystem>(Settings(e.kind));
  }
}
