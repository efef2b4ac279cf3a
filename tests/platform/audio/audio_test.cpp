/*
 * Follows sounds from an AudioSource through the AudioSystem to a backend, and checks separately
 * how clips are made. The silent backend records what it is asked to play and lets voices run out
 * as the world steps, so the tests can compare history and playing counts without hearing
 * anything. Sources find the audio system through their world, which is why the fixture attaches
 * it before it creates them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

// The world is declared before the audio system, so the system is destroyed first, while the world
// it is attached to still exists.
class AudioFixture : public ::testing::Test {
 protected:
  AudioFixture() {
    world.MakeCurrent();
    audio.Attach(world);
    SceneObject* o = world.CreateObject("AudioManager");
    effects = o->AddBehaviour<AudioSource>();
    music = world.CreateObject("Music", o)->AddBehaviour<AudioSource>();
  }
  SilentAudioBackend& Silent() { return *audio.Silent(); }

  World world;
  AudioSystem audio;  // silent
  AudioSource* effects;
  AudioSource* music;
  std::shared_ptr<AudioClip> hit = AudioClip::NoiseBurst(0.2f, 0.5f, 22050, "hit");
  std::shared_ptr<AudioClip> theme = AudioClip::Tone(220, 2, 0.3f, 22050, "theme");
};

// Builds a WAV image in memory: a 44-byte header and then the data. The arguments are not checked,
// so the tests can also make formats that the reader must refuse.
std::vector<uint8_t> Wav(int channels, int rate, int bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  // WAV stores its numbers with the low byte first: 22050, which is 0x5622, goes out as 22 56 00
  // 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // This size leaves out the first 8 bytes of the file, so it is the 44-byte header less 8, plus
  // the data.
  u32(36 + static_cast<uint32_t>(data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes per second: 22050 frames of one 16-bit channel give 44100.
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

// Each voice keeps the pitch and volume it started with; changing the source's pitch afterwards
// must not alter the first shot.
TEST_F(AudioFixture, OneShotsOverlapWithTheirOwnVolumeAndPitch) {
  effects->SetPitch(0.2f);  // the end-of-match slow motion
  effects->PlayOneShot(hit, 0.3f);
  effects->SetPitch(1.05f);
  effects->PlayOneShot(hit, 0.75f);
  ASSERT_EQ(Silent().History().size(), 2u);
  EXPECT_FLOAT_EQ(Silent().History()[0].pitch, 0.2f);
  EXPECT_FLOAT_EQ(Silent().History()[0].gain, 0.3f);
  EXPECT_FLOAT_EQ(Silent().History()[1].pitch, 1.05f);
  EXPECT_EQ(Silent().PlayingCount(), 2);
  // 0.2 s at pitch 1.05 ends first; at pitch 0.2 it lasts a second.
  world.RunFrames(30, 0.01f);
  // After 0.3 s the faster shot is over, at 0.2 / 1.05 or about 0.19 s, while the slow one needs
  // 0.2 / 0.2 = 1 s.
  EXPECT_EQ(Silent().PlayingCount(), 1);
  // Brings the total to 1.1 s, just past the end of the slow shot.
  world.RunFrames(80, 0.01f);
  EXPECT_EQ(Silent().PlayingCount(), 0);
}

TEST_F(AudioFixture, MusicLoopsUntilStoppedAndStopsWhenItsObjectGoesInactive) {
  music->SetClip(theme);
  music->SetLoop(true);
  music->SetVolume(0.4f);
  music->Play();
  // Five seconds, two and a half times the length of the 2 s theme, so only a looping voice is
  // still playing.
  world.RunFrames(50, 0.1f);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(Silent().History().back().loop);
  music->Stop();
  EXPECT_FALSE(music->IsPlaying());
  // Started again so that switching the object off has a playing voice to stop.
  music->Play();
  music->Object().SetActive(false);
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_EQ(Silent().PlayingCount(), 0);
}

TEST_F(AudioFixture, NothingStartsAtPitchZeroOrWithoutAClipOrSystem) {
  effects->SetPitch(0);  // time scale 0 in the menu
  effects->PlayOneShot(hit);
  // Back to a normal pitch, so that the missing clip alone keeps the next call silent.
  effects->SetPitch(1);
  effects->PlayOneShot(nullptr);
  EXPECT_TRUE(Silent().History().empty());

  // This world has no audio system attached, and calls on its source must simply do nothing.
  World other;
  other.MakeCurrent();
  auto* lone = other.CreateObject("lone")->AddBehaviour<AudioSource>();
  lone->SetClip(hit);
  lone->Play();
  lone->PlayOneShot(hit);
  EXPECT_FALSE(lone->IsPlaying());
}

TEST(AudioClip, WavImagesAreReadAndBadOnesRefused) {
  LogCapture log;
  auto mono16 = AudioClip::FromWav(Wav(1, 22050, 16, {0x00, 0x40, 0x00, 0xC0}), "a");
  ASSERT_TRUE(mono16);
  EXPECT_EQ(mono16->FrameCount(), 2);
  EXPECT_EQ(mono16->Samples()[0], 0x4000);
  // 0xC000 does not fit a signed 16-bit number as it stands; the cast turns it into -16384, the
  // value those two bytes mean.
  EXPECT_EQ(mono16->Samples()[1], static_cast<int16_t>(0xC000));
  auto stereo8 = AudioClip::FromWav(Wav(2, 8000, 8, {128, 255, 0, 128}), "b");
  ASSERT_TRUE(stereo8);
  EXPECT_EQ(stereo8->FrameCount(), 2);
  // 8-bit WAV samples are unsigned around 128, so 255 becomes 127 and is then moved up to the
  // 16-bit range.
  EXPECT_EQ(stereo8->Samples()[1], 127 << 8);

  auto truncated = Wav(1, 22050, 16, {1, 2, 3, 4});
  // The header still promises 4 bytes of data, but only 1 is left.
  truncated.resize(truncated.size() - 3);
  EXPECT_FALSE(AudioClip::FromWav(truncated, "c"));
  EXPECT_FALSE(AudioClip::FromWav(Wav(1, 22050, 24, {1, 2, 3}), "d"));
  EXPECT_FALSE(AudioClip::FromWav({'R', 'I', 'F', 'F'}, "e"));
  EXPECT_FALSE(AudioClip::FromWav(Wav(5, 22050, 16, {1, 2}), "f"));
  EXPECT_FALSE(AudioClip::FromSamples({0.1f}, 1, 100));
  EXPECT_FALSE(AudioClip::Tone(440, -1));
  // One warning for each of the six refusals above.
  EXPECT_EQ(log.Count(LogLevel::Warning), 6);
  EXPECT_NEAR(AudioClip::Tone(440, 0.5f, 0.5f, 22050)->Length(), 0.5f, 1e-3f);
}

TEST(AudioClip, DeferredSamplesAreMadeOnceOnFirstReadToTheStatedLength) {
  LogCapture log;
  int made = 0;
  auto clip = AudioClip::Deferred(2, 22050, 3, "deferred", [&] {
    ++made;
    return std::vector<float>{0.5f, -0.5f, 2.0f, 0.25f};  // one frame short, one value out of range
  });
  ASSERT_TRUE(clip);
  // The length comes from the arguments, so it is known without running the maker.
  EXPECT_EQ(clip->FrameCount(), 3);
  EXPECT_EQ(made, 0) << "nothing made before anything reads the samples";
  // Three frames of two channels make six samples. The maker gives four: 2.0 is held at 32767 and
  // the last two are filled with 0.
  const std::vector<int16_t> expected{16384, -16384, 32767, 8192, 0, 0};
  EXPECT_EQ(clip->Samples(), expected) << "clamped like any clip, the missing frame silent";
  EXPECT_EQ(clip->Samples(), expected);
  EXPECT_EQ(made, 1);

  auto tooLong = AudioClip::Deferred(1, 22050, 1, "long", [] { return std::vector<float>{0.5f, 0.5f}; });
  ASSERT_TRUE(tooLong);
  // The stated length also wins over a maker that gives too much; the surplus sample is dropped.
  EXPECT_EQ(tooLong->Samples().size(), 1u);
  EXPECT_FALSE(AudioClip::Deferred(3, 22050, 4, "channels", [] { return std::vector<float>{}; }));
  EXPECT_FALSE(AudioClip::Deferred(1, 22050, 0, "empty", [] { return std::vector<float>{}; }));
  EXPECT_FALSE(AudioClip::Deferred(1, 22050, 4, "no maker", nullptr));
}

TEST(AudioSystem, WithoutASoundCardTheDefaultBackendStillPlays) {
  // Tests run with ALSOFT_DRIVERS=null: OpenAL's "No Output" device, or silence.
  auto backend = AudioSystem::OpenDefaultBackend();
  ASSERT_TRUE(backend);
  auto clip = AudioClip::Tone(440, 0.1f);
  int v = backend->PlayVoice(clip, 0.5f, 0.5f, false);
  EXPECT_GT(v, 0);
  backend->StopVoice(v);
  EXPECT_FALSE(backend->IsVoicePlaying(v));
  // Pitch 0 starts no voice, and 0 is the answer for that; a started voice has a number above 0.
  EXPECT_EQ(backend->PlayVoice(clip, 0.5f, 0, false), 0);
}

// A silent run plays sounds for as long as the match lasts; what it remembers must not grow with it.
TEST(SilentAudioBackend, HistoryKeepsOnlyTheMostRecentSounds) {
  SilentAudioBackend backend;
  auto clip = AudioClip::Tone(440, 0.05f, 0.3f, 22050, "blip");
  // Each sound gets a slightly higher pitch, which works as its serial number and lets the last
  // check recognise the newest entry.
  for (size_t i = 0; i < 3 * SilentAudioBackend::kHistoryLimit; ++i)
    backend.PlayVoice(clip, 1, 1 + static_cast<float>(i) / 100000, false);
  EXPECT_LE(backend.History().size(), SilentAudioBackend::kHistoryLimit);
  // The lower bound leaves the backend free to drop old entries in blocks, as long as at least
  // half the limit stays.
  EXPECT_GE(backend.History().size(), SilentAudioBackend::kHistoryLimit / 2);
  EXPECT_FLOAT_EQ(backend.History().back().pitch, 1 + static_cast<float>(3 * SilentAudioBackend::kHistoryLimit - 1) / 100000);
}
