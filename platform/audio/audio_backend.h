// What a sound backend does: play a clip as a voice with a gain and pitch, stop it, ask
// whether it still plays. Game code never waits on a voice: a backend that cannot play
// answers 0 and nothing else changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // A voice id > 0, or 0 when nothing was started (pitch <= 0, gain <= 0, no free voice).
  virtual int PlayVoice(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) = 0;
  virtual void StopVoice(int voice) = 0;
  virtual void SetVoiceGain(int voice, float gain) = 0;
  virtual void SetVoicePitch(int voice, float pitch) = 0;
  virtual bool IsVoicePlaying(int voice) const = 0;
  // Once per frame with the real time that passed.
  virtual void Update(float unscaledSeconds) = 0;
};

// Plays nothing, but keeps each voice "playing" for as long as it would sound, and records
// every start so tests can check what was played.
class SilentAudioBackend : public AudioBackend {
 public:
  struct Played {
    std::string clip;
    float gain, pitch;
    bool loop;
  };
  const char* Name() const override { return "silent"; }
  int PlayVoice(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) override;
  void StopVoice(int voice) override;
  void SetVoiceGain(int voice, float gain) override;
  void SetVoicePitch(int voice, float pitch) override;
  bool IsVoicePlaying(int voice) const override;
  void Update(float unscaledSeconds) override;

  // What was played, oldest first, for tests to read. A long silent run (siegeline-sim) plays
  // sounds for hours, so only the most recent kHistoryLimit entries are kept.
  static constexpr size_t kHistoryLimit = 4096;
  const std::vector<Played>& History() const { return history_; }
  void ClearHistory() { history_.clear(); }
  int PlayingCount() const;

 private:
  struct Voice {
    int id;
    float remaining;  // seconds at the current pitch; loops never run out
    float length;
    float pitch;
    bool loop;
  };
  std::vector<Voice> voices_;
  std::vector<Played> history_;
  int nextId_ = 1;
};

// OpenAL Soft. Null (and one information line) when no device opens.
std::unique_ptr<AudioBackend> CreateOpenAlAudioBackend();

}  // namespace engine
