#include "effects/sound_on_particle_hit.h"

#include "effects/audio_manager.h"

void SoundOnParticleHit::OnParticleCollision(engine::ParticleSystem&) {
  if (onCD) return;
  AudioManager* audio = AudioManager::Registered();
  // The wait is cosmetic: drawn from the sound manager's stream (particle hits are timed by
  // the particles' own streams and must not move the match's draws).
  const float wait = audio ? audio->CosmeticRandom().Range(0.2f, 0.3f) : 0.25f;
  StartRoutine(Cooldown(wait));
  if (!audio) return;
  switch (sfx) {
    case ParticleSFX::stone: audio->PlaySound(audio->particleStone, kVolume, true); break;
    case ParticleSFX::wood: audio->PlaySound(audio->particleWood, kVolume, true); break;
    default: break;  // another value: the cooldown alone
  }
}

engine::Routine SoundOnParticleHit::Cooldown(float seconds) {
  onCD = true;
  co_await engine::WaitSeconds{seconds};
  onCD = false;
}
