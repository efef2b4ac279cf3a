// The look of each shared particle effect until authored ones arrive: colour, size, speed,
// count and motion distinct per kind, so each effect reads at a glance.
#pragma once

#include "effects/particle_manager.h"
#include "platform/render/particle_system.h"

class EffectParticleSystems {
 public:
  // The settings of one kind (BigShockWave: its extra 30-particle ring); None gets an empty
  // programme.
  static engine::ParticleSettings Settings(ParticleManager::Particle kind);
  // One child object per kind under `parent`, named after the kind, and wires the manager's
  // references to them.
  static void Build(engine::SceneObject& parent, ParticleManager& manager);
};
