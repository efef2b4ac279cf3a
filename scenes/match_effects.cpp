// The sound and particle managers of "GameScene", and the castle's destruction effect that a
// falling castle copies at its own place (child 0 carries the particles it starts).
#include <string>

#include "effects/audio_manager.h"
#include "effects/effect_particle_systems.h"
#include "effects/particle_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "platform/assets/asset_library.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"
#include "platform/scene/world.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

void BuildEffects(World& world) {
  EffectsSettings settings;
  // Read while the scene builds: the menu or the match that this load brings up.
  settings.beginGameImmediately = PermanentDataStorage::beginGameImmediately;
  ParticleManager::BuildObject(world, settings);
  if (AssetLibrary* assets = AssetLibrary::Current()) {
    AudioManager::BuildObject(world, *assets, settings);
  } else {
    Log::Error("GameScene: no asset library, so the match plays without sound");
  }
}

void BuildCastleDestruction(SceneObject& root) {
  SceneObject* burst = root.GetWorld().CreateObject("Debris", &root);
  burst->AddBehaviour<ParticleSystem>(EffectParticleSystems::Settings(ParticleManager::Particle::DestroyCastle));
}

const RegisterSceneContribution kEffects{std::string(GVar::GameScene), 150, "Effects", BuildEffects};
// The name content/match.json gives as "deathParticles".
const RegisterTemplate kCastleDestruction{"CastleDestruction", BuildCastleDestruction};

}  // namespace
