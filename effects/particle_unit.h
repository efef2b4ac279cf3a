// The particle twin of SoundUnit: fires effects when the object is enabled, disabled, or
// touches one of the chosen layers (each layer muted for 1.5 s after it fired).
#pragma once

#include <vector>

#include "effects/contact_effect_unit.h"
#include "effects/particle_manager.h"

class ParticleUnit : public ContactEffectUnit {
 public:
  static constexpr float kLayerCooldown = 1.5f;

  ParticleUnit() : ContactEffectUnit(kLayerCooldown) {}

  ParticleManager::Particle enableParticle = ParticleManager::Particle::None;
  ParticleManager::Particle disableParticle = ParticleManager::Particle::None;
  // Entry i fires on a contact with the layer of triggerLayers[i].
  std::vector<ParticleManager::Particle> triggerParticles;

 protected:
  void FireEnableEffect() override { AtObject(enableParticle); }
  void FireDisableEffect() override { AtObject(disableParticle); }
  void FireTriggerEffect(size_t index, engine::Collider& other) override;

 private:
  void AtObject(ParticleManager::Particle particle);
};
