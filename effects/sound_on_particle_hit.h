// Plays a stone or wood knock when particles hit this object (debris on a castle wall, on a
// trebuchet), at most once per 0.2 to 0.3 s.
#pragma once

#include <cstdint>

#include "platform/render/particle_system.h"
#include "platform/scene/behaviour.h"

class SoundOnParticleHit : public engine::Behaviour, public engine::ParticleCollisionListener {
 public:
  enum class ParticleSFX : int32_t { stone = 0, wood = 1 };
  static constexpr float kVolume = 0.15f;

  ParticleSFX sfx = ParticleSFX::stone;
  bool onCD = false;

  void OnParticleCollision(engine::ParticleSystem& system) override;

 private:
  engine::Routine Cooldown(float seconds);
};
