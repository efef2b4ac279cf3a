/*
 * Turns a component's settings into calls on the world's audio backend. The audio system is looked
 * up again for each operation, so without one nothing is started. Voices are held as plain ids,
 * with 0 for none: one id for the main clip and a list for one-shots, and disabling the source
 * stops them all.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {

AudioSystem* AudioSource::System() const { return GetWorld().FindSystem<AudioSystem>(); }

void AudioSource::SetVolume(float volume) {
  if (!std::isfinite(volume)) {
    Log::Warning("AudioSource: non-finite volume ignored", &Object());
    return;
  }
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  // The backend gets volume times master, so 0.5 with a master of 0.5 plays at 0.25. One-shots
  // already playing keep the gain they started with.
  if (AudioSystem* s = System(); s && mainVoice_) s->Backend().SetVoiceGain(mainVoice_, volume_ * s->MasterVolume());
}

void AudioSource::SetPitch(float pitch) {
  if (!std::isfinite(pitch)) {
    Log::Warning("AudioSource: non-finite pitch ignored", &Object());
    return;
  }
  pitch_ = pitch;
  // A pitch of zero or less is stored but not sent, so a voice already playing keeps its old
  // pitch.
  if (AudioSystem* s = System(); s && mainVoice_ && pitch_ > 0) s->Backend().SetVoicePitch(mainVoice_, pitch_);
}

void AudioSource::Play() {
  AudioSystem* s = System();
  if (!s || !clip_ || !IsActiveAndEnabled()) return;
  // The old voice has to be stopped first: its id is overwritten next, and nothing could stop it
  // afterwards.
  if (mainVoice_) s->Backend().StopVoice(mainVoice_);
  mainVoice_ = s->Backend().PlayVoice(clip_, volume_ * s->MasterVolume(), pitch_, loop_);
}

void AudioSource::Stop() {
  AudioSystem* s = System();
  if (!s) return;
  if (mainVoice_) s->Backend().StopVoice(mainVoice_);
  for (int v : oneShots_) s->Backend().StopVoice(v);
  mainVoice_ = 0;
  oneShots_.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale) {
  AudioSystem* s = System();
  if (!s || !clip || !IsActiveAndEnabled()) return;
  if (!std::isfinite(volumeScale)) volumeScale = 0;
  AudioBackend& b = s->Backend();
  // Ids of finished one-shots are dropped here, or the list would grow with each shot.
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [&](int v) { return !b.IsVoicePlaying(v); }),
                  oneShots_.end());
  // The clamp comes before the master volume, so no scale can exceed the master: 0.5 × 3 is cut to
  // 1, and a master of 0.4 then gives 0.4.
  const float gain = std::clamp(volume_ * volumeScale, 0.0f, 1.0f) * s->MasterVolume();
  if (int v = b.PlayVoice(clip, gain, pitch_, false)) oneShots_.push_back(v);
}

bool AudioSource::IsPlaying() const {
  AudioSystem* s = System();
  return s && mainVoice_ && s->Backend().IsVoicePlaying(mainVoice_);
}

void AudioSource::OnEnable() {
  if (playOnEnable_) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
