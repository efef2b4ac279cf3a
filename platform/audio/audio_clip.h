// A sound as 16-bit PCM in memory: made from samples, read from a WAV image in memory, or
// generated (tones and noise bursts for placeholder sounds). Shared by std::shared_ptr.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // Interleaved samples in [-1, 1] (clamped). Null (and a warning) for 0 or more than 2
  // channels, a sample rate outside 8000..192000, or no whole frame of samples.
  static std::shared_ptr<AudioClip> FromSamples(const std::vector<float>& samples, int channels, int sampleRate,
                                                std::string name = {});
  static std::shared_ptr<AudioClip> FromPcm16(std::vector<int16_t> samples, int channels, int sampleRate,
                                              std::string name = {});
  // A RIFF/WAVE image with 8- or 16-bit PCM; null (and a warning) for anything else.
  static std::shared_ptr<AudioClip> FromWav(const std::vector<uint8_t>& bytes, std::string name = {});
  // A sine tone with short fades at both ends.
  static std::shared_ptr<AudioClip> Tone(float frequency, float seconds, float volume = 0.5f, int sampleRate = 22050,
                                         std::string name = {});
  // White noise fading out exponentially over its length (hits, thuds).
  static std::shared_ptr<AudioClip> NoiseBurst(float seconds, float volume = 0.5f, int sampleRate = 22050,
                                               std::string name = {});

  // A clip whose samples are made by `make` the first time anything reads them: a clip that is
  // never played (every clip of a silent run) costs nothing to make. `make` must return
  // `frameCount * channels` samples in [-1, 1]; a different count is cut or padded with silence.
  static std::shared_ptr<AudioClip> Deferred(int channels, int sampleRate, int frameCount, std::string name,
                                             std::function<std::vector<float>()> make);

  const std::string& Name() const { return name_; }
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }
  int FrameCount() const { return frameCount_; }
  float Length() const { return static_cast<float>(FrameCount()) / sampleRate_; }  // seconds at pitch 1
  const std::vector<int16_t>& Samples() const;
  uint64_t Id() const { return id_; }

  AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name);

 private:
  mutable std::vector<int16_t> samples_;
  mutable std::function<std::vector<float>()> make_;  // until the samples are first read
  int frameCount_;
  int channels_;
  int sampleRate_;
  std::string name_;
  uint64_t id_;
};

}  // namespace engine
