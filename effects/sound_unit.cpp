/*
 * Plays through the registered sound manager, if any; contacts past the end of triggerSounds stay
 * silent.
 */
#include "effects/sound_unit.h"

void SoundUnit::Play(AudioManager::Sound sound) {
  if (AudioManager* audio = AudioManager::Registered()) audio->PlayEffect(sound, kVolume);
}

void SoundUnit::FireTriggerEffect(size_t index, engine::Collider&) {
  if (index < triggerSounds.size()) Play(triggerSounds[index]);
}
