/*
 * Holds the backend and master volume that sources play with. A null backend is replaced by the
 * silent one on construction, so Backend() can be dereferenced without a check.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/time.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = std::make_unique<SilentAudioBackend>();
}

std::unique_ptr<AudioBackend> AudioSystem::OpenDefaultBackend() {
  if (auto al = CreateOpenAlAudioBackend()) return al;
  return std::make_unique<SilentAudioBackend>();
}

void AudioSystem::Attach(World& world) {
  // A world that already has an audio system keeps it, and this one is not added.
  if (!world.FindSystem<AudioSystem>()) world.AddSystem(this);
}

void AudioSystem::Render(World&) { backend_->Update(engine::Time::UnscaledDeltaTime()); }

void AudioSystem::SetMasterVolume(float volume) {
  if (std::isfinite(volume)) masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace engine
