/*
 * Imitates playback with a countdown per voice, so callers see sounds start and end without a
 * device. PlayVoice adds a voice and a history entry, Update runs the countdowns and removes what
 * has ended, and a voice counts as playing for as long as it is in the list.
 */
#include <algorithm>
#include <cmath>

#include "platform/audio/audio_backend.h"

namespace engine {

int SilentAudioBackend::PlayVoice(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) {
  if (!clip || !(pitch > 0) || !(gain > 0)) return 0;
  // Dropping the older half in one go bounds the history while keeping the costly shift to the
  // front rare.
  if (history_.size() >= kHistoryLimit) history_.erase(history_.begin(), history_.begin() + kHistoryLimit / 2);
  history_.push_back({clip->Name(), gain, pitch, loop});
  const int id = nextId_++;
  // The time left already includes the pitch: a 2 second clip at pitch 2 gets 1 second.
  voices_.push_back({id, clip->Length() / pitch, clip->Length(), pitch, loop});
  return id;
}

void SilentAudioBackend::StopVoice(int voice) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; }),
                voices_.end());
}

void SilentAudioBackend::SetVoiceGain(int, float) {}

void SilentAudioBackend::SetVoicePitch(int voice, float pitch) {
  for (Voice& v : voices_)
    if (v.id == voice && pitch > 0) {
      // Rescales what is left from the old pitch to the new: 3 seconds at pitch 1 become 1.5 at
      // pitch 2.
      v.remaining *= v.pitch / pitch;
      v.pitch = pitch;
    }
}

bool SilentAudioBackend::IsVoicePlaying(int voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void SilentAudioBackend::Update(float dt) {
  if (!(dt > 0)) return;
  for (Voice& v : voices_)
    if (!v.loop) v.remaining -= dt;
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop && v.remaining <= 0; }),
                voices_.end());
}

int SilentAudioBackend::PlayingCount() const { return static_cast<int>(voices_.size()); }

}  // namespace engine
