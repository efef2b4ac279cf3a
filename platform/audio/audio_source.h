// A sound source on a scene object: one main clip (Play / Stop, looping for music) and any
// number of overlapping one-shots. Volume and pitch apply to what starts after they are set
// and to the main clip while it plays. Without a sound system in the world it plays nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/scene/behaviour.h"

namespace engine {

class AudioSystem;

class AudioSource : public Behaviour {
 public:
  const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
  float Volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);    // non-finite refused; <= 0 silences what starts
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool PlayOnEnable() const { return playOnEnable_; }
  void SetPlayOnEnable(bool on) { playOnEnable_ = on; }

  // (Re)starts the main clip.
  void Play();
  // Stops the main clip and every one-shot of this source.
  void Stop();
  // Plays `clip` once at Volume() × volumeScale, overlapping whatever plays.
  void PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volumeScale = 1);
  bool IsPlaying() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioSystem* System() const;
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1, pitch_ = 1;
  bool loop_ = false;
  bool playOnEnable_ = false;
  int mainVoice_ = 0;
  std::vector<int> oneShots_;
};

}  // namespace engine
