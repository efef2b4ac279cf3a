// Plays sounds for an object template without code: when the object is enabled, disabled,
// or touches one of the chosen layers (each layer muted for 0.25 s after it sounded).
#pragma once

#include <vector>

#include "effects/audio_manager.h"
#include "effects/contact_effect_unit.h"

class SoundUnit : public ContactEffectUnit {
 public:
  static constexpr float kVolume = 0.3f;
  static constexpr float kLayerCooldown = 0.25f;

  SoundUnit() : ContactEffectUnit(kLayerCooldown) {}

  AudioManager::Sound enableSound = AudioManager::Sound::None;
  AudioManager::Sound disableSound = AudioManager::Sound::None;
  // Entry i plays on a contact with the layer of triggerLayers[i].
  std::vector<AudioManager::Sound> triggerSounds;

 protected:
  void FireEnableEffect() override { Play(enableSound); }
  void FireDisableEffect() override { Play(disableSound); }
  void FireTriggerEffect(size_t index, engine::Collider& other) override;

 private:
  static void Play(AudioManager::Sound sound);
};
