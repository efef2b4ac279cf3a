/*
 * Plays shared particle effects by moving one of a fixed set of systems to the wanted spot and
 * starting it there. BuildObject wires the systems while the object is inactive; on creation the
 * first manager registers itself in the static instance, and a later one destroys its own object.
 * Either way the quiet period restarts on the registered manager, and PlayParticle drops requests
 * until it has run out.
 */
#include "effects/particle_manager.h"

#include "effects/audio_manager.h"
#include "effects/effect_particle_systems.h"
#include "effects/quiet_period.h"
#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

// The XOR gives this stream a different seed from the plain cosmeticSeed, so its draws do not
// mirror a stream seeded with that value directly.
ParticleManager::ParticleManager(const EffectsSettings& settings) : random_(settings.cosmeticSeed ^ 0xA5A5A5A5ull) {}

engine::SceneObject* ParticleManager::BuildObject(engine::World& world, const EffectsSettings& settings) {
  // Built inactive so the manager is complete with its systems when its creation step runs.
  engine::SceneObject* root = world.CreateObject("ParticleManager");
  root->SetActive(false);
  auto* manager = root->AddBehaviour<ParticleManager>(settings);
  EffectParticleSystems::Build(*root, *manager);
  root->SetActive(true);
  return root;
}

// A manager whose object is already destroyed counts as absent, so a new one can take over before
// the old one's OnDestroy has run.
ParticleManager* ParticleManager::Registered() {
  return instance && !instance->Object().IsDestroyed() ? instance : nullptr;
}

int32_t ParticleManager::GetLayer(Layer layer) {
  switch (layer) {
    case Layer::Terrain: return GVar::LAYER_TERRAIN;
    case Layer::Projectile: return GVar::LAYER_PROJECTILES;
    case Layer::P1Unit: return GVar::LAYER_P1_UNITS;
    case Layer::P1Castle: return GVar::LAYER_P1_CASTLE;
    case Layer::P1CastleUnit: return GVar::LAYER_P1_CASTLE_UNITS;
    case Layer::P2Unit: return GVar::LAYER_P2_UNITS;
    case Layer::P2Castle: return GVar::LAYER_P2_CASTLE;
    case Layer::P2CastleUnit: return GVar::LAYER_P2_CASTLE_UNITS;
  }
  engine::Log::Info("Particle Layer not valid");
  return -1;
}

void ParticleManager::OnCreate() {
  if (!Registered()) {
    instance = this;
    StartQuietPeriod();
    return;
  }
  // As for the sound manager: the duplicate goes, the quiet period runs on the one that stays.
  instance->StartQuietPeriod();
  GetWorld().Destroy(&Object());
}

void ParticleManager::OnDestroy() {
  // Cleared here, so the manager of a reloaded scene registers instead of destroying itself.
  if (instance != this) return;
  // Reached only by the registered manager, so a duplicate's destruction leaves the survivor's
  // switch alone.
  isEnabled = false;
  instance = nullptr;
}

void ParticleManager::StartQuietPeriod() {
  // The earlier routine must stop first: its wait would end sooner and turn isEnabled on in the
  // middle of the new period.
  StopRoutine(quiet_);
  quiet_ = StartRoutine(QuietPeriod(isEnabled));
}

engine::ParticleSystem* ParticleManager::SystemOf(Particle particle) const {
  switch (particle) {
    case Particle::ShockWave: return shockWave;
    case Particle::SmokePuff: return smokePuff;
    case Particle::Launch: return launch;
    case Particle::RockCollision: return rockCollision;
    case Particle::MiniPuff: return miniPuff;
    case Particle::BloodSplat: return bloodSplatter;
    case Particle::DestroyTrebuchet: return destroyTrebuchet;
    case Particle::BigShockWave: return bigShockWave;
    case Particle::DestroyCastle: return destroyCastle;
    case Particle::None: break;
  }
  return nullptr;
}

void ParticleManager::PlayParticle(Particle particle, engine::Vec3 objPos, engine::Vec3 hitPos) {
  // Each kind needs a registered sound manager, even those that play no sound here; a refused
  // request is dropped, not queued.
  if (!isEnabled || !AudioManager::Registered() || !ActiveSceneLoaded(GetWorld())) return;
  auto at = [](engine::ParticleSystem* system, engine::Vec3 position) {
    if (system) system->Object().SetPosition(position);
    return system;
  };
  switch (particle) {
    case Particle::ShockWave:
    case Particle::Launch:
    case Particle::RockCollision:
    case Particle::DestroyCastle:
      if (auto* s = at(SystemOf(particle), objPos)) s->Play();
      break;
    case Particle::SmokePuff:
      if (auto* s = at(smokePuff, objPos)) s->Emit(1);
      break;
    case Particle::MiniPuff:
      // The upper end is excluded, so this emits 1 or 2 particles, and the blood below 2 or 3.
      if (auto* s = at(miniPuff, objPos)) s->Emit(random_.Range(1, 3));
      break;
    case Particle::BloodSplat:
      if (auto* s = at(bloodSplatter, hitPos)) s->Emit(random_.Range(2, 4));
      break;
    case Particle::DestroyTrebuchet:
      if (AudioManager* audio = AudioManager::Registered()) audio->PlaySound(audio->impactTrebuchet, 0.35f, false);
      if (auto* s = at(destroyTrebuchet, hitPos)) s->Play();
      break;
    case Particle::BigShockWave:
      // Uses the same system as the ShockWave kind, so playing either one moves it for both.
      if (auto* s = at(shockWave, objPos)) s->Play();
      if (auto* s = at(bigShockWave, objPos)) s->Emit(30);
      break;
    case Particle::None:
      break;
  }
}
