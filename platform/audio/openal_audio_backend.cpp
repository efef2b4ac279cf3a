// OpenAL Soft: a fixed pool of sources, one buffer per clip, uploaded on first play.
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/audio/audio_backend.h"
#include "platform/core/log.h"

namespace engine {
namespace {

// Upper limit on voices sounding at once; when all are busy, FreeSlot picks the one that gives
// way.
constexpr int kSources = 32;

// A voice id is separate from its slot in the pool: ids count up from 1, and voiceOf_ records
// which id a slot serves now. Once a slot is reused, the old id matches no slot, so late calls
// with it do nothing instead of changing the newer sound.
class OpenAlAudioBackend : public AudioBackend {
 public:
  // Takes over the device and context, which the destructor releases. The context must already be
  // current, because AL calls act on the current one.
  OpenAlAudioBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alGenSources(kSources, sources_);
    for (int i = 0; i < kSources; ++i) voiceOf_[i] = 0;
  }
  ~OpenAlAudioBackend() override {
    // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
    // source. The context is made non-current before it is destroyed, and the device closes last.
    alSourceStopv(kSources, sources_);
    alDeleteSources(kSources, sources_);
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  const char* Name() const override { return "OpenAL"; }

  int PlayVoice(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) override {
    // Written as negated comparisons so that NaN is refused too.
    if (!clip || !(pitch > 0) || !(gain > 0)) return 0;
    ALuint buffer = BufferFor(clip);
    if (!buffer) return 0;
    int slot = FreeSlot();
    if (slot < 0) return 0;
    ALuint s = sources_[slot];
    // FreeSlot may hand over a slot that is still playing, and OpenAL does not allow the buffer of
    // a playing source to be changed.
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(s, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
    alSourcef(s, AL_PITCH, std::clamp(pitch, 0.01f, 4.0f));
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // A position of zero relative to the listener keeps the sound centred wherever the listener
    // is.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcePlay(s);
    const int id = nextVoice_++;
    voiceOf_[slot] = id;
    // Numbers the starts, so that FreeSlot can tell which voice is oldest.
    started_[slot] = ++startCounter_;
    if (alGetError() != AL_NO_ERROR) return 0;
    return id;
  }

  void StopVoice(int voice) override {
    int slot = SlotOf(voice);
    if (slot < 0) return;
    alSourceStop(sources_[slot]);
    voiceOf_[slot] = 0;
  }
  void SetVoiceGain(int voice, float gain) override {
    int slot = SlotOf(voice);
    if (slot >= 0 && std::isfinite(gain)) alSourcef(sources_[slot], AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
  }
  void SetVoicePitch(int voice, float pitch) override {
    int slot = SlotOf(voice);
    if (slot >= 0 && pitch > 0 && std::isfinite(pitch)) alSourcef(sources_[slot], AL_PITCH, std::clamp(pitch, 0.01f, 4.0f));
  }
  bool IsVoicePlaying(int voice) const override {
    int slot = SlotOf(voice);
    if (slot < 0) return false;
    ALint state = 0;
    // A slot keeps its id after its sound runs out, so only the source's state tells whether it
    // still plays.
    alGetSourcei(sources_[slot], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }
  void Update(float) override {}

 private:
  struct Buffer {
    ALuint buffer;
    std::weak_ptr<const AudioClip> clip;
  };

  // Buffers are cached by clip id and kept until the backend is destroyed. The first call for a
  // clip reads Samples(), which is when a deferred clip gets generated.
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip->Id());
    if (it != buffers_.end()) return it->second.buffer;
    ALuint b = 0;
    alGenBuffers(1, &b);
    const auto& s = clip->Samples();
    alBufferData(b, clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                 static_cast<ALsizei>(s.size() * sizeof(int16_t)), clip->SampleRate());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &b);
      Log::Warning("Sound: clip " + clip->Name() + " could not be loaded");
      return 0;
    }
    buffers_[clip->Id()] = {b, clip};
    return b;
  }

  // Returns the first slot that is not playing. If all are playing, the non-looping one with the
  // lowest start number is taken over. Loops never give way, so when every slot holds a loop the
  // result is -1 and PlayVoice drops the new sound.
  int FreeSlot() {
    int oldest = -1;
    for (int i = 0; i < kSources; ++i) {
      ALint state = 0;
      alGetSourcei(sources_[i], AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) return i;
      ALint looping = 0;
      alGetSourcei(sources_[i], AL_LOOPING, &looping);
      if (!looping && (oldest < 0 || started_[i] < started_[oldest])) oldest = i;
    }
    return oldest;  // a crowd of one-shots: the oldest gives way
  }

  int SlotOf(int voice) const {
    // Stopped slots hold 0, so without this check voice 0 would match one of them.
    if (voice <= 0) return -1;
    for (int i = 0; i < kSources; ++i)
      if (voiceOf_[i] == voice) return i;
    return -1;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  ALuint sources_[kSources];
  int voiceOf_[kSources];
  uint64_t started_[kSources] = {};
  uint64_t startCounter_ = 0;
  int nextVoice_ = 1;
  std::unordered_map<uint64_t, Buffer> buffers_;
};

}  // namespace

// Each failure undoes what was opened so far and returns null, on which OpenDefaultBackend chooses
// the silent backend.
std::unique_ptr<AudioBackend> CreateOpenAlAudioBackend() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    Log::Info("Sound: no audio device could be opened; playing silently");
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    Log::Info("Sound: the audio device gave no context; playing silently");
    return nullptr;
  }
  return std::make_unique<OpenAlAudioBackend>(device, context);
}

}  // namespace engine
