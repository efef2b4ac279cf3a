// The sound system of a world: owns the backend that sources play through. Opening the
// default backend tries OpenAL and falls back to silence with one information line, so a
// machine without a sound card runs the same game, silently.
#pragma once

#include <memory>

#include "platform/audio/audio_backend.h"
#include "platform/scene/world.h"

namespace engine {

class AudioSystem : public System {
 public:
  // nullptr: silent.
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
  static std::unique_ptr<AudioBackend> OpenDefaultBackend();

  void Attach(World& world);
  void Render(World& world) override;  // advances the backend once per frame

  AudioBackend& Backend() { return *backend_; }
  // The silent backend, when that is what runs (tests read its history).
  SilentAudioBackend* Silent() { return dynamic_cast<SilentAudioBackend*>(backend_.get()); }
  float MasterVolume() const { return masterVolume_; }
  void SetMasterVolume(float volume);

 private:
  std::unique_ptr<AudioBackend> backend_;
  float masterVolume_ = 1;
};

}  // namespace engine
