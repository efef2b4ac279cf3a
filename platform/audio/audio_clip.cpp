/*
 * Builds sound clips of 16-bit samples from PCM, floats, WAV bytes, or a generated tone or noise
 * burst. The generators make floats that FromSamples converts, and CheckFormat decides on
 * channels, rate and length before a clip is constructed; a refusal is logged and gives null. A
 * deferred clip knows its length from the start but gets its samples at the first call of Samples.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/core/log.h"

namespace engine {
namespace {

// Ids start at 1 and rise by one per constructed clip. The counter is a plain static, so clips
// must not be constructed on two threads at once.
uint64_t NextClipId() {
  static uint64_t next = 1;
  return next++;
}

// At least one whole frame is required, so a stereo clip with a single sample is refused.
bool CheckFormat(size_t sampleCount, int channels, int rate, const std::string& name) {
  if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000 ||
      sampleCount < static_cast<size_t>(std::max(channels, 1))) {
    Log::Warning("AudioClip " + name + ": unsupported format (" + std::to_string(channels) + " channels, " +
                 std::to_string(rate) + " Hz, " + std::to_string(sampleCount) + " samples)");
    return false;
  }
  return true;
}

int16_t ToPcm(float v) {
  // NaN is the only value unequal to itself. std::clamp would let it through, and lround has no
  // meaningful result for it.
  if (!(v == v)) v = 0;  // NaN
  v = std::clamp(v, -1.0f, 1.0f);
  // Scaling by 32767 keeps both signs symmetric: 1 gives 32767, -1 gives -32767 and 0.5 gives
  // 16384.
  return static_cast<int16_t>(std::lround(v * 32767.0f));
}

// The top byte is widened before its shift because 0x80 or more would not fit a signed int. The
// bytes 44 AC 00 00 read as 44100.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// Divides by the channel count, so callers run CheckFormat first.
AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name)
    : samples_(std::move(samples)),
      frameCount_(static_cast<int>(samples_.size() / static_cast<size_t>(channels))),
      channels_(channels),
      sampleRate_(sampleRate),
      name_(std::move(name)),
      id_(NextClipId()) {
  // Cuts off an incomplete last frame: five stereo samples make two frames, and four samples stay.
  samples_.resize(static_cast<size_t>(frameCount_) * static_cast<size_t>(channels_));
}

// The generator is only stored here. The constructor sees no samples and computes zero frames, so
// the real count is set afterwards. A missing generator or a count below 1 gives null without a
// log line.
std::shared_ptr<AudioClip> AudioClip::Deferred(int channels, int rate, int frameCount, std::string name,
                                               std::function<std::vector<float>()> make) {
  if (!make || frameCount < 1 ||
      !CheckFormat(static_cast<size_t>(frameCount) * static_cast<size_t>(std::max(channels, 0)), channels, rate, name))
    return nullptr;
  auto clip = std::make_shared<AudioClip>(std::vector<int16_t>{}, channels, rate, std::move(name));
  clip->frameCount_ = frameCount;
  clip->make_ = std::move(make);
  return clip;
}

// Runs the generator once and drops it; if it throws, it stays for the next call. The promised
// length is kept by padding a short result with silence and cutting a long one. Although const,
// the first call changes the clip, so it must not run on two threads at once.
const std::vector<int16_t>& AudioClip::Samples() const {
  if (make_) {
    const std::vector<float> made = make_();
    make_ = nullptr;
    samples_.assign(static_cast<size_t>(frameCount_) * static_cast<size_t>(channels_), 0);
    std::transform(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(std::min(made.size(), samples_.size())),
                   samples_.begin(), ToPcm);
  }
  return samples_;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm16(std::vector<int16_t> samples, int channels, int rate, std::string name) {
  if (!CheckFormat(samples.size(), channels, rate, name)) return nullptr;
  return std::make_shared<AudioClip>(std::move(samples), channels, rate, std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(const std::vector<float>& samples, int channels, int rate,
                                                  std::string name) {
  if (!CheckFormat(samples.size(), channels, rate, name)) return nullptr;
  std::vector<int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(), ToPcm);
  return std::make_shared<AudioClip>(std::move(pcm), channels, rate, std::move(name));
}

// Walks the chunks and only notes the format and where the samples lie, so their order does not
// matter and unknown chunks are skipped.
std::shared_ptr<AudioClip> AudioClip::FromWav(const std::vector<uint8_t>& b, std::string name) {
  auto fail = [&](const char* why) {
    Log::Warning("AudioClip " + name + ": not a usable WAV (" + why + ")");
    return nullptr;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return fail("no RIFF/WAVE header");
  int channels = 0, rate = 0, bits = 0, format = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* chunk = b.data() + pos;
    const size_t size = Le32(chunk + 4);
    // Subtracting from what is left, which the loop condition keeps from going below zero, avoids
    // the overflow that adding a huge size to pos could cause.
    if (size > b.size() - pos - 8) return fail("chunk runs past the end");
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = Le16(chunk + 8);
      channels = Le16(chunk + 10);
      rate = static_cast<int>(Le32(chunk + 12));
      // Field offsets include the 8-byte chunk header: the bit depth lies at 14 in the body, hence
      // 22 here and the minimum size of 16.
      bits = Le16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks are padded to even lengths, so one of 5 bytes advances by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  // Also catches a format chunk that is absent or too short, since format is then still 0.
  if (format != 1) return fail("not PCM");
  if (!data) return fail("no data chunk");
  if (bits != 8 && bits != 16) return fail("only 8- and 16-bit samples");
  std::vector<int16_t> pcm;
  if (bits == 16) {
    pcm.resize(dataSize / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(Le16(data + 2 * i));
  } else {
    pcm.resize(dataSize);
    // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((data[i] - 128) << 8);
  }
  return FromPcm16(std::move(pcm), channels, rate, std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::Tone(float frequency, float seconds, float volume, int rate, std::string name) {
  // Written as negated comparisons so that NaN is refused as well.
  if (!(seconds > 0) || !(frequency > 0) || seconds > 600) {
    Log::Warning("AudioClip " + name + ": a tone needs a positive frequency and length");
    return nullptr;
  }
  const size_t n = static_cast<size_t>(std::max(1.0f, seconds * std::max(rate, 8000)));
  std::vector<float> s(n);
  // Ramps of 10 ms at both ends, 220.5 samples at 22050 Hz, prevent clicks. In a tone shorter than
  // 20 ms they shrink to half its length and meet in the middle.
  const float fade = std::min(0.01f * rate, n / 2.0f);
  for (size_t i = 0; i < n; ++i) {
    float env = std::min({1.0f, i / fade, (n - 1 - i) / fade});
    s[i] = volume * env * std::sin(2 * std::numbers::pi_v<float> * frequency * i / rate);
  }
  return FromSamples(s, 1, rate, std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::NoiseBurst(float seconds, float volume, int rate, std::string name) {
  if (!(seconds > 0) || seconds > 600) {
    Log::Warning("AudioClip " + name + ": a noise burst needs a positive length");
    return nullptr;
  }
  const size_t n = static_cast<size_t>(std::max(1.0f, seconds * std::max(rate, 8000)));
  std::vector<float> s(n);
  uint32_t x = 2463534242u;  // fixed: the same clip every run
  for (size_t i = 0; i < n; ++i) {
    // These xorshift steps never reach zero from a non-zero seed; a seed of zero would stay zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    float white = (x / 4294967295.0f) * 2 - 1;
    // Starts at full volume and decays to about exp(-5), under 1 percent, by the end, so no
    // separate fade-out is needed.
    s[i] = volume * white * std::exp(-5.0f * i / n);
  }
  return FromSamples(s, 1, rate, std::move(name));
}

}  // namespace engine
