/*
 * Exercises the sound effects against a silent backend that records each clip it plays, with its
 * gain, pitch and loop flag. Tests ask the manager, a SoundUnit or a SoundOnParticleHit for a
 * sound, step the world to let cooldowns run out, then read that record. BuildManagers runs 0.3 s
 * and empties the record, so later requests fall outside the quiet period and music started at
 * build time is not counted. The manager's registration and enabled flag are static, so building a
 * second manager also affects the first. The last test needs no world and pins the synthesized
 * samples.
 */
#include <gtest/gtest.h>

#include <set>

#include "effects/placeholder_sounds.h"
#include "effects/sound_on_particle_hit.h"
#include "effects/sound_unit.h"
#include "effects_world.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"

using Sound = AudioManager::Sound;

namespace {

class AudioManagerTest : public EffectsWorld {};

TEST_F(AudioManagerTest, EveryIdentifierHasItsOwnSynthesizedClips) {
  BuildManagers();
  std::set<std::vector<int16_t>> distinct;
  size_t clips = 0;
  // ASSERT_TRUE inside a lambda returns from the lambda only, so a null clip fails the test
  // without being dereferenced below, and the remaining clips are still checked.
  auto add = [&](const AudioManager::Clip& c, const std::string& what) {
    ASSERT_TRUE(c) << what;
    EXPECT_NE(c, assets.Placeholder<engine::AudioClip>()) << what << " fell back to the placeholder";
    EXPECT_GT(c->Length(), 0.02f) << what;
    EXPECT_LE(c->Length(), 1.0f) << what;
    // The set compares sample contents, so two clips with equal samples take one entry and leave
    // the set smaller than the clip count.
    distinct.insert(c->Samples());
    ++clips;
  };
  for (int32_t v = 1; v < AudioManager::kSoundCount; ++v) {
    const auto all = sound->ClipsOf(static_cast<Sound>(v));
    ASSERT_FALSE(all.empty()) << "identifier " << v;
    for (const auto& c : all) add(c, "identifier " + std::to_string(v));
  }
  // These clips are checked through their fields. If one of them were also listed under an
  // identifier, it would be counted twice but stored once, and the comparison below would fail.
  for (const auto* c : {&sound->unitTakeCrit, &sound->unitParry, &sound->impactTrebuchet,
                        &sound->particleStone, &sound->particleWood, &sound->musicMenu, &sound->musicBattle})
    add(*c, (*c)->Name());
  EXPECT_EQ(distinct.size(), clips) << "two sounds share their samples";
  EXPECT_TRUE(sound->ClipsOf(Sound::None).empty());
  EXPECT_TRUE(sound->ClipsOf(static_cast<Sound>(30)).empty());
}

TEST_F(AudioManagerTest, EachIdentifierPlaysOneOfItsClips) {
  BuildManagers();
  for (int32_t v = 1; v < AudioManager::kSoundCount; ++v) {
    audio.Silent()->ClearHistory();
    sound->PlayEffect(static_cast<Sound>(v), 0.5f);
    ASSERT_EQ(History().size(), 1u) << "identifier " << v;
    std::set<std::string> names;
    // The manager picks among an identifier's clips at random, so the played name only has to be
    // one of them.
    for (const auto& c : sound->ClipsOf(static_cast<Sound>(v))) names.insert(c->Name());
    EXPECT_TRUE(names.count(History()[0].clip)) << "identifier " << v << " played " << History()[0].clip;
    // The volume jitter may move the gain up to 0.05 either way, so 0.5 can come out between 0.45
    // and 0.55; the extra 1e-6 absorbs float rounding.
    EXPECT_NEAR(History()[0].gain, 0.5f, 0.05f + 1e-6f);
  }
  audio.Silent()->ClearHistory();
  sound->PlayEffect(Sound::None, 1);
  sound->PlayEffect(static_cast<Sound>(-3), 1);
  sound->PlayEffect(static_cast<Sound>(99), 1);
  EXPECT_TRUE(History().empty());
}

TEST_F(AudioManagerTest, MenuOrBattleMusicStartsWithTheManager) {
  for (bool battle : {false, true}) {
    EffectsSettings settings;
    settings.beginGameImmediately = battle;
    // Declared before the audio system and the library, so it is destroyed after them; both were
    // given a reference to it.
    engine::World w;
    w.MakeCurrent();
    engine::AudioSystem a;
    a.Attach(w);
    engine::AssetLibrary lib(w);
    AudioManager::BuildObject(w, lib, settings);
    // No frame has been stepped yet, so the music has to start while the manager is being built.
    ASSERT_EQ(a.Silent()->History().size(), 1u);
    const auto& music = a.Silent()->History()[0];
    EXPECT_EQ(music.clip, battle ? "music/battle" : "music/menu");
    EXPECT_FLOAT_EQ(music.gain, battle ? 0.4f : 1.0f);
    EXPECT_TRUE(music.loop);
  }
  // The loop made its own worlds current and they are gone by now, so the fixture's world has to
  // be put back.
  world.MakeCurrent();
}

TEST_F(AudioManagerTest, NothingPlaysOrWaitsDuringTheQuietPeriod) {
  // Built by hand because BuildManagers would step past the quiet period under test.
  audioObject = AudioManager::BuildObject(world, assets, {});
  sound = AudioManager::Registered();
  audio.Silent()->ClearHistory();
  world.Step(kFrame);
  EXPECT_FALSE(AudioManager::isEnabled);
  sound->PlayEffect(Sound::ArrowLaunch, 0.3f);
  sound->PlaySound(sound->unitDamage, 0.3f, false);
  // With the first frame this makes 0.22 s, still quiet; the next 0.1 s brings it to 0.32 s, so
  // the period has to end between the two.
  Seconds(0.2f);
  EXPECT_FALSE(AudioManager::isEnabled);
  Seconds(0.1f);
  EXPECT_TRUE(AudioManager::isEnabled);
  EXPECT_TRUE(History().empty()) << "a request in the quiet period was queued";
  sound->PlayEffect(Sound::ArrowLaunch, 0.3f);
  EXPECT_EQ(Played(), std::vector<std::string>{"sfx/arrowLaunch"});
}

TEST_F(AudioManagerTest, ClipCooldownMutesRepeatsFromAnyCaller) {
  EffectsSettings settings;
  // All requests up to the next Seconds call fall in one frame, so only the first sounds. At 0.06
  // s the clip is still muted, and at 0.12 s the 0.1 s are over and its entry is gone.
  settings.effectCooldown = 0.1f;
  BuildManagers(settings);
  sound->PlayEffect(Sound::UnitDamage, 0.3f);
  sound->PlaySound(sound->unitDamage, 0.2f, true);  // the same clip, by clip
  sound->PlayEffect(Sound::UnitDamage, 0.3f);
  EXPECT_EQ(History().size(), 1u);
  EXPECT_EQ(sound->disabledClips.size(), 1u);
  Seconds(0.06f);
  // A muted request must not restart the cooldown: counted from here it would last until 0.16 s,
  // and the empty list expected at 0.12 s would not hold.
  sound->PlayEffect(Sound::UnitDamage, 0.3f);
  EXPECT_EQ(History().size(), 1u);
  Seconds(0.06f);
  EXPECT_TRUE(sound->disabledClips.empty());
  sound->PlaySound(sound->unitDamage, 0.2f, false);
  EXPECT_EQ(History().size(), 2u);
  // Other clips are not held back meanwhile.
  sound->PlayEffect(Sound::ArrowHitUnit, 0.3f);
  EXPECT_EQ(History().size(), 3u);
}

TEST_F(AudioManagerTest, SamePickOfAnArrayIdentifierPlaysOnceDifferentPicksBoth) {
  BuildManagers();
  // Each request draws pitch, volume jitter, then the alternative.
  sound->CosmeticRandom().Script({1, 0, 1, 1, 0, 1});
  // Both requests draw alternative 1, hence the same clip, and the second is muted. In the second
  // script the picks are 0 and 2: the cooldown belongs to the clip, not the identifier, so both
  // sound.
  sound->PlayEffect(Sound::UnitDie, 0.3f);
  sound->PlayEffect(Sound::UnitDie, 0.3f);
  EXPECT_EQ(Played(), std::vector<std::string>{"sfx/unitDie1"});
  Seconds(0.2f);
  audio.Silent()->ClearHistory();
  sound->CosmeticRandom().Script({1, 0, 0, 1, 0, 2});
  sound->PlayEffect(Sound::UnitDie, 0.3f);
  sound->PlayEffect(Sound::UnitDie, 0.3f);
  EXPECT_EQ(Played(), (std::vector<std::string>{"sfx/unitDie0", "sfx/unitDie2"}));
}

TEST_F(AudioManagerTest, PitchAndJitterFollowTheTimeScale) {
  BuildManagers();
  engine::Time::SetTimeScale(0.2f);
  // The time scale multiplies both draws: pitch 1.05 * 0.2 = 0.21, and gain 0.3 + 0.05 * 0.2 =
  // 0.31.
  sound->CosmeticRandom().Script({1.05, 0.05});
  sound->PlayEffect(Sound::ArrowLaunch, 0.3f);
  ASSERT_EQ(History().size(), 1u);
  EXPECT_NEAR(History()[0].pitch, 0.21f, 1e-5f);
  EXPECT_NEAR(History()[0].gain, 0.31f, 1e-5f);
  // Without random pitch: pitch 1, the volume as asked, nothing drawn.
  sound->CosmeticRandom().Script({0.5, 0.5});
  sound->PlaySound(sound->impactTrebuchet, 0.35f, false);
  ASSERT_EQ(History().size(), 2u);
  EXPECT_FLOAT_EQ(History()[1].pitch, 1);
  EXPECT_FLOAT_EQ(History()[1].gain, 0.35f);
  // At time scale 0 (the menu) the pitch is 0: nothing sounds.
  engine::Time::SetTimeScale(0);
  sound->PlayEffect(Sound::BoltLaunch, 0.3f);
  EXPECT_EQ(History().size(), 2u);
  // The time scale is global, so tests that run later would otherwise inherit the 0.
  engine::Time::SetTimeScale(1);
}

TEST_F(AudioManagerTest, MatchEndStingsPlayOnTheMusicSourceWithoutCooldown) {
  EffectsSettings settings;
  settings.beginGameImmediately = true;
  BuildManagers(settings);
  ASSERT_FLOAT_EQ(sound->musicSource->Volume(), 0.4f);
  sound->StopMusic();
  EXPECT_FALSE(sound->musicSource->IsPlaying());
  sound->PlayEffect(Sound::Retreat, 1);
  sound->PlayEffect(Sound::Win, 1);
  // The repeated request in the same frame is the point: an ordinary effect would be muted here,
  // while a sting sounds again and leaves no entry in disabledClips.
  sound->PlayEffect(Sound::Win, 1);
  EXPECT_EQ(Played(), (std::vector<std::string>{"sfx/retreat", "sfx/win", "sfx/win"}));
  // The source was at 0.4 for the battle music; the sting sets it to the volume it was asked for.
  EXPECT_FLOAT_EQ(sound->musicSource->Volume(), 1);
  EXPECT_TRUE(sound->disabledClips.empty());
}

TEST_F(AudioManagerTest, DuplicateGoesAndTheRegisteredManagerKeepsPlaying) {
  BuildManagers();
  engine::SceneObject* second = AudioManager::BuildObject(world, assets, {});
  EXPECT_EQ(AudioManager::instance, sound);
  EXPECT_FALSE(AudioManager::isEnabled) << "a new manager's quiet period";
  // Taken while the duplicate still exists. Once it has removed itself the pointer dangles,
  // whereas the handle resolves to null.
  const engine::ObjectHandle gone = second->Handle();
  Seconds(0.3f);
  EXPECT_EQ(world.Resolve(gone), nullptr);
  EXPECT_TRUE(AudioManager::isEnabled) << "the duplicate's end switched effects off";
  audio.Silent()->ClearHistory();
  sound->PlayEffect(Sound::ArrowLoad, 0.3f);
  EXPECT_EQ(History().size(), 1u);

  // The registered one going counts as none: the next manager registers.
  world.Destroy(audioObject);
  // A frame passes before the static state is read, so the test does not require Destroy to clear
  // it at once. Both sound and audioObject are dangling from here on.
  world.Step(kFrame);
  EXPECT_EQ(AudioManager::instance, nullptr);
  EXPECT_FALSE(AudioManager::isEnabled);
  engine::SceneObject* next = AudioManager::BuildObject(world, assets, {});
  ASSERT_NE(AudioManager::Registered(), nullptr);
  EXPECT_EQ(&AudioManager::Registered()->Object(), next);
}

// ---------------------------------------------------------------- SoundUnit

class SoundUnitTest : public EffectsWorld {
 protected:
  // The managers are past their quiet period before a test makes a unit; otherwise the sound a
  // unit plays on being enabled would be lost.
  SoundUnitTest() {
    EffectsSettings settings;
    settings.effectCooldown = 0.01f;  // leaves the layer cooldown to show
    BuildManagers(settings);
  }
  // The object is switched off before the behaviour is added, so enabling it plays a sound only
  // after the fields are filled. Layers and sounds pair up by index: a P2Unit contact gives
  // BoltHitUnit. Pass false to set more fields before the first enable.
  SoundUnit* MakeUnit(bool active = true) {
    engine::SceneObject* o = world.CreateObject("Arrow");
    o->SetActive(false);
    auto* u = o->AddBehaviour<SoundUnit>();
    u->enableSound = Sound::ArrowLaunch;
    u->disableSound = Sound::ArrowHitGround;
    u->triggerLayers = {ParticleManager::Layer::P1Unit, ParticleManager::Layer::P2Unit};
    u->triggerSounds = {Sound::ArrowHitUnit, Sound::BoltHitUnit};
    o->SetActive(active);
    return u;
  }
};

TEST_F(SoundUnitTest, EnableAndDisableSoundsAtTheirVolume) {
  SoundUnit* u = MakeUnit();
  u->Object().SetActive(false);
  ASSERT_EQ(Played(), (std::vector<std::string>{"sfx/arrowLaunch", "sfx/arrowHitGround"}));
  for (const auto& p : History()) EXPECT_NEAR(p.gain, 0.3f, 0.05f + 1e-6f);
}

TEST_F(SoundUnitTest, ContactsAreMutedWhileArmingAndPerLayerAfterSounding) {
  SoundUnit* u = MakeUnit();
  world.Step(kFrame);  // first frame: layers resolved
  ASSERT_EQ(u->layers, (std::vector<int32_t>{GVar::LAYER_P1_UNITS, GVar::LAYER_P2_UNITS}));
  engine::Collider* a = ColliderOn(GVar::LAYER_P2_UNITS);
  engine::Collider* b = ColliderOn(GVar::LAYER_P2_UNITS);
  engine::Collider* terrain = ColliderOn(GVar::LAYER_TERRAIN);
  audio.Silent()->ClearHistory();
  u->OnContactBegin(*a);
  EXPECT_TRUE(History().empty()) << "armed too early";
  // At 0.02 s the contact was muted; at 0.32 s the unit is armed. The P2 layer then sounds, stays
  // silent 0.1 s later even for another collider, and sounds again after 0.3 s. The clip cooldown
  // is only 0.01 s, so that silence comes from the layer.
  Seconds(0.3f);
  u->OnContactBegin(*terrain);  // a layer it has no sound for
  u->OnContactBegin(*a);
  Seconds(0.1f);
  u->OnContactBegin(*b);  // the same layer within 0.25 s
  EXPECT_EQ(Played(), std::vector<std::string>{"sfx/boltHitUnit"});
  Seconds(0.2f);
  u->OnContactBegin(*b);
  EXPECT_EQ(History().size(), 2u);
}

TEST_F(SoundUnitTest, OwnSideProjectileIsSilentOnItsSideUnlessFriendlyFire) {
  for (bool friendlyFire : {false, true}) {
    GVar::friendlyFireEnabled = friendlyFire;
    SoundUnit* u = MakeUnit(false);
    // Makes the unit a projectile of player 0, whose own side is P1. It is set before activation
    // so that the filter is in place when the unit arms.
    u->projectilePlayerIndex = [] { return 0; };
    u->Object().SetActive(true);
    Seconds(0.3f);
    audio.Silent()->ClearHistory();
    u->OnContactBegin(*ColliderOn(GVar::LAYER_P1_UNITS));
    EXPECT_EQ(History().size(), friendlyFire ? 1u : 0u) << "friendly fire " << friendlyFire;
    u->OnContactBegin(*ColliderOn(GVar::LAYER_P2_UNITS));  // the enemy always sounds
    EXPECT_EQ(History().size(), friendlyFire ? 2u : 1u) << "friendly fire " << friendlyFire;
    // Re-enabling clears the filter until the projectile is armed again.
    u->Object().SetActive(false);
    u->Object().SetActive(true);
    EXPECT_TRUE(u->coolDownlayers.empty());
    u->Object().SetActive(false);
  }
}

// ---------------------------------------------------------------- SoundOnParticleHit

TEST_F(AudioManagerTest, ParticleHitKnocksOncePerCooldown) {
  BuildManagers();
  struct Case {
    int32_t sfx;
    const char* clip;
  } cases[] = {{0, "sfx/particleStone"}, {1, "sfx/particleWood"}, {7, nullptr}};
  for (const auto& c : cases) {
    audio.Silent()->ClearHistory();
    auto* wall = world.CreateObject("Wall")->AddBehaviour<SoundOnParticleHit>();
    wall->sfx = static_cast<SoundOnParticleHit::ParticleSFX>(c.sfx);
    engine::ParticleSystem* debris = world.CreateObject("Debris")->AddBehaviour<engine::ParticleSystem>();
    wall->OnParticleCollision(*debris);
    wall->OnParticleCollision(*debris);
    // The cooldown starts for value 7 as well, although it has no clip to play.
    EXPECT_TRUE(wall->onCD);
    EXPECT_EQ(History().size(), c.clip ? 1u : 0u) << "sfx " << c.sfx;
    if (c.clip) {
      EXPECT_EQ(History()[0].clip, c.clip);
    }
    Seconds(0.32f);
    EXPECT_FALSE(wall->onCD);
  }
}

TEST_F(AudioManagerTest, ParticlesStrikingAnObjectReachItsSoundOnParticleHit) {
  BuildManagers();
  engine::SceneObject* ground = world.CreateObject("Ground");
  ground->AddBehaviour<SoundOnParticleHit>()->sfx = SoundOnParticleHit::ParticleSFX::wood;
  engine::ParticleSettings s;
  s.startSpeed = 0;
  s.gravity = 10;
  s.startLifetime = 5;
  s.bounce = 0;
  s.lifetimeLoss = 1;  // each particle hits once
  // Reports a hit only for a step that crosses y = 0 downwards, and puts the point on that plane.
  // Falling 1 unit from rest under gravity 10 takes about 0.45 s, well within the simulated
  // second.
  s.collisionQuery = [ground](engine::Vec3 from, engine::Vec3 to, engine::ParticleHit& hit) {
    if (!(from.y > 0 && to.y <= 0)) return false;
    hit.object = ground;
    hit.point = {to.x, 0, to.z};
    return true;
  };
  engine::SceneObject* emitter = world.CreateObject("Debris");
  emitter->SetPosition({0, 1, 0});
  emitter->AddBehaviour<engine::ParticleSystem>(s)->Emit(3);
  Seconds(1);
  // Three particles land but one knock is heard, because the other hits fall within the cooldown.
  EXPECT_EQ(Played(), std::vector<std::string>{"sfx/particleWood"});
}

}  // namespace

// The placeholder clips' samples, pinned: a faster synthesis must make exactly these. FNV-1a
// over every clip's name and 16-bit samples, in table order.
TEST(PlaceholderSounds, SynthesisMakesTheSamePinnedSamplesAndSharesThem) {
  uint64_t hash = 1469598103934665603ull;
  // Relies on unsigned 64-bit multiplication wrapping around. Each byte depends on all before it,
  // so reordering the name table changes the result too.
  auto mix = [&](uint64_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  size_t samples = 0;
  for (std::string_view name : PlaceholderSounds::Names()) {
    const auto clip = PlaceholderSounds::Synthesize(name);
    ASSERT_TRUE(clip) << name;
    for (char c : name) mix(static_cast<uint8_t>(c));
    for (int16_t s : clip->Samples()) {
      // Low byte first, whatever the machine's byte order. The cast to unsigned stops sign
      // extension: -2 becomes 0xfffe and is mixed as 0xfe, then 0xff.
      mix(static_cast<uint16_t>(s) & 0xff);
      mix(static_cast<uint16_t>(s) >> 8);
    }
    samples += clip->Samples().size();
    // Compares pointers, not samples: the second call has to hand out the clip already made.
    EXPECT_EQ(PlaceholderSounds::Synthesize(name), clip) << name << " was made twice";
  }
  // Pinned apart from the hash, so a changed clip length can be told from changed sample values. A
  // deliberate change to a sound needs new numbers here.
  EXPECT_EQ(samples, 372861u);
  EXPECT_EQ(hash, 0x6d7957626e09a1d5ull) << std::hex << hash;
  EXPECT_EQ(PlaceholderSounds::Synthesize("sfx/none"), nullptr);
}
