/*
 * Plays effects, music and match-end stings through two audio sources. BuildObject fills in the
 * clips and then activates the object, whose OnCreate registers the manager, starts the music and
 * opens a quiet period for effects. PlayEffect and PlaySound first ask CanPlay, then settle pitch
 * and volume and hand the clip to PlayOnce, which mutes it for a while through ClipCooldown; the
 * stings go straight to the music source instead. The registered instance and the enabled flag are
 * static, so a second manager shares them and removes itself.
 */
#include "effects/audio_manager.h"

#include <algorithm>
#include <string>

#include "effects/placeholder_sounds.h"
#include "effects/quiet_period.h"
#include "platform/assets/asset_library.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

AudioManager::AudioManager(const EffectsSettings& settings)
    : effectCooldown(settings.effectCooldown),
      beginGameImmediately_(settings.beginGameImmediately),
      random_(settings.cosmeticSeed) {}

engine::SceneObject* AudioManager::BuildObject(engine::World& world, engine::AssetLibrary& assets,
                                               const EffectsSettings& settings) {
  // Must come before the lookups below, which fetch clips by name from the same library.
  PlaceholderSounds::Register(assets);
  auto clip = [&](const std::string& name) -> Clip { return assets.Get<engine::AudioClip>(name); };
  // Numbered names start at 0: a stem with a count of 3 loads stem0, stem1 and stem2, so the count
  // must match the registered clips.
  auto clips = [&](const std::string& stem, int count) {
    std::vector<Clip> out;
    for (int i = 0; i < count; ++i) out.push_back(clip(stem + std::to_string(i)));
    return out;
  };

  // Built inactive so the manager's creation step finds both sources and every clip in place.
  engine::SceneObject* root = world.CreateObject("AudioManager");
  root->SetActive(false);
  root->AddBehaviour<engine::AudioSource>();
  // Has to be the root's first child, because OnCreate takes the music source from child 0.
  auto* music = world.CreateObject("Music", root)->AddBehaviour<engine::AudioSource>();
  music->SetLoop(true);

  auto* m = root->AddBehaviour<AudioManager>(settings);
  m->musicMenu = clip("music/menu");
  m->musicBattle = clip("music/battle");
  m->unitTakeCrit = clip("sfx/unitTakeCrit");
  m->unitParry = clip("sfx/unitParry");
  m->unitDamage = clip("sfx/unitDamage");
  m->impactTrebuchet = clip("sfx/impactTrebuchet");
  m->particleStone = clip("sfx/particleStone");
  m->particleWood = clip("sfx/particleWood");
  m->arrowLoad = clip("sfx/arrowLoad");
  m->arrowLaunch = clip("sfx/arrowLaunch");
  m->arrowHitGround = clip("sfx/arrowHitGround");
  m->arrowHitUnit = clip("sfx/arrowHitUnit");
  m->arrowHitCastle = clip("sfx/arrowHitCastle");
  m->boltLoad = clip("sfx/boltLoad");
  m->boltLaunch = clip("sfx/boltLaunch");
  m->boltHitGround = clip("sfx/boltHitGround");
  m->boltHitUnit = clip("sfx/boltHitUnit");
  m->trebuchetLoad = clip("sfx/trebuchetLoad");
  m->trebuchetLaunch = clip("sfx/trebuchetLaunch");
  m->trebuchetHitGround = clip("sfx/trebuchetHitGround");
  m->trebuchetHitUnit = clip("sfx/trebuchetHitUnit");
  m->trebuchetHitCastle = clip("sfx/trebuchetHitCastle");
  m->unitSpawn = clip("sfx/unitSpawn");
  m->dragonSpawn = clip("sfx/dragonSpawn");
  m->dragonAttack = clip("sfx/dragonAttack");
  m->dragonDamage = clip("sfx/dragonDamage");
  m->dragonDie = clip("sfx/dragonDie");
  m->retreat = clip("sfx/retreat");
  m->win = clip("sfx/win");
  m->lose = clip("sfx/lose");
  m->destroyCastle = clip("sfx/destroyCastle");
  m->unitDie = clips("sfx/unitDie", 3);
  m->unitAttack = clips("sfx/unitAttack", 3);
  m->boltHitCastle = clips("sfx/boltHitCastle", 2);
  m->spell = clips("sfx/spell", 2);
  m->reachCastle = clips("sfx/reachCastle", 2);
  // If a manager is already registered, the creation step asks for this object's destruction, so
  // the object returned is then only a short-lived duplicate.
  root->SetActive(true);
  return root;
}

// An instance already marked destroyed counts as absent, even though the pointer is cleared only
// later, in OnDestroy. A new manager can therefore take over in between.
AudioManager* AudioManager::Registered() {
  return instance && !instance->Object().IsDestroyed() ? instance : nullptr;
}

void AudioManager::OnCreate() {
  if (!Registered()) {
    instance = this;
    effectSource = Object().GetBehaviour<engine::AudioSource>();
    engine::SceneObject* first = Object().ChildCount() > 0 ? Object().GetChild(0) : nullptr;
    musicSource = first ? first->GetBehaviour<engine::AudioSource>() : nullptr;
    if (musicSource) {
      // Reads the clip fields, so they must be filled before the creation step. Battle music plays
      // at 0.4, menu music at full volume.
      musicSource->SetClip(beginGameImmediately_ ? musicBattle : musicMenu);
      musicSource->SetVolume(beginGameImmediately_ ? 0.4f : 1.0f);
      // The music child may be switched on after this object's creation step: it then
      // starts when it is enabled.
      musicSource->SetPlayOnEnable(true);
      if (musicSource->IsActiveAndEnabled()) musicSource->Play();
    }
    StartQuietPeriod();
    return;
  }
  // A duplicate goes, and its own routine would die with it: the quiet period runs on the
  // registered manager instead, so effects never stay switched off.
  instance->StartQuietPeriod();
  // Destroys the whole object, with its sources and music child, not just this behaviour.
  GetWorld().Destroy(&Object());
}

void AudioManager::OnDestroy() {
  // Only the registered manager switches effects off: a duplicate's end must not silence
  // the one that stays.
  if (instance != this) return;
  // The flag is static and outlives the object, so it has to be cleared by hand.
  isEnabled = false;
  instance = nullptr;
}

// Stops the running period first, so a restart replaces it and two routines never drive the same
// flag.
void AudioManager::StartQuietPeriod() {
  StopRoutine(quiet_);
  quiet_ = StartRoutine(QuietPeriod(isEnabled));
}

bool AudioManager::CanPlay() {
  AudioManager* m = Registered();
  return isEnabled && m && ActiveSceneLoaded(m->GetWorld());
}

// Both draws are scaled by the time scale. At half speed the pitch falls between 0.475 and 0.525,
// and a volume of 1 becomes 0.975 to 1.025. The pitch is set on the effect source as a side effect
// and stays there until the next call changes it. Pitch is drawn before volume; swapping them
// changes what a given seed produces.
float AudioManager::Jitter(float volume) {
  const float timeScale = engine::Time::TimeScale();
  const float pitch = random_.Range(0.95f, 1.05f) * timeScale;
  if (effectSource) effectSource->SetPitch(pitch);
  const float j = random_.Range(-0.05f, 0.05f);
  return volume + j * timeScale;
}

// Null means the sound has no list of variants, and callers then turn to SingleClip. The pointer
// refers to a member, so it is valid only as long as the manager.
const std::vector<AudioManager::Clip>* AudioManager::Alternatives(Sound sound) const {
  switch (sound) {
    case Sound::BoltHitCastle: return &boltHitCastle;
    case Sound::UnitAttack: return &unitAttack;
    case Sound::UnitDie: return &unitDie;
    case Sound::Spell: return &spell;
    case Sound::ReachCastle: return &reachCastle;
    default: return nullptr;
  }
}

// Returns copies of the handles. A known sound whose clip was not set still yields one entry, a
// null handle; only an identifier without a case yields an empty list.
std::vector<AudioManager::Clip> AudioManager::ClipsOf(Sound sound) const {
  if (const auto* alternatives = Alternatives(sound)) return *alternatives;
  const Clip* one = SingleClip(sound);
  return one ? std::vector<Clip>{*one} : std::vector<Clip>{};
}

// A new sound needs a case here or in Alternatives, otherwise PlayEffect silently plays nothing
// for it.
const AudioManager::Clip* AudioManager::SingleClip(Sound sound) const {
  const Clip* one = nullptr;
  switch (sound) {
    case Sound::ArrowLoad: one = &arrowLoad; break;
    case Sound::ArrowLaunch: one = &arrowLaunch; break;
    case Sound::ArrowHitGround: one = &arrowHitGround; break;
    case Sound::ArrowHitUnit: one = &arrowHitUnit; break;
    case Sound::ArrowHitCastle: one = &arrowHitCastle; break;
    case Sound::BoltLoad: one = &boltLoad; break;
    case Sound::BoltLaunch: one = &boltLaunch; break;
    case Sound::BoltHitGround: one = &boltHitGround; break;
    case Sound::BoltHitUnit: one = &boltHitUnit; break;
    case Sound::TrebuchetLoad: one = &trebuchetLoad; break;
    case Sound::TrebuchetLaunch: one = &trebuchetLaunch; break;
    case Sound::TrebuchetHitGround: one = &trebuchetHitGround; break;
    case Sound::TrebuchetHitUnit: one = &trebuchetHitUnit; break;
    case Sound::TrebuchetHitCastle: one = &trebuchetHitCastle; break;
    case Sound::UnitSpawn: one = &unitSpawn; break;
    case Sound::UnitDamage: one = &unitDamage; break;
    case Sound::DragonSpawn: one = &dragonSpawn; break;
    case Sound::DragonAttack: one = &dragonAttack; break;
    case Sound::DragonDamage: one = &dragonDamage; break;
    case Sound::DragonDie: one = &dragonDie; break;
    case Sound::Retreat: one = &retreat; break;
    case Sound::Win: one = &win; break;
    case Sound::DestroyCastle: one = &destroyCastle; break;
    case Sound::Lose: one = &lose; break;
    default: break;
  }
  return one;
}

void AudioManager::PlayEffect(Sound sound, float volume) {
  if (!CanPlay()) return;
  // Drawn for every request that gets this far, whatever it then plays.
  const float playVolume = Jitter(volume);
  if (sound == Sound::Retreat || sound == Sound::Win || sound == Sound::Lose) {
    // The stings replace the stopped music and are never held back by a cooldown.
    const Clip* sting = SingleClip(sound);
    if (musicSource && sting && *sting) {
      // Undoes the 0.4 that battle music may have left on this source. The pitch jitter went to
      // the effect source, so a sting varies only in volume.
      musicSource->SetVolume(1);
      musicSource->PlayOneShot(*sting, playVolume);
    }
    return;
  }
  if (const auto* alternatives = Alternatives(sound)) {
    if (alternatives->empty()) return;
    // The pick is used directly as an index, so the upper bound must be exclusive: three clips
    // give 0, 1 or 2. A pick that is still muted is dropped, not redrawn.
    const int pick = random_.Range(0, static_cast<int>(alternatives->size()));
    PlayOnce((*alternatives)[static_cast<size_t>(pick)], playVolume);
    return;
  }
  if (const Clip* one = SingleClip(sound)) PlayOnce(*one, playVolume);  // none for None and unknown values
}

void AudioManager::PlaySound(const Clip& sound, float volume, bool randomPitch) {
  if (!CanPlay()) return;
  if (randomPitch) {
    volume = Jitter(volume);
  } else if (effectSource) {
    // The source keeps the pitch of the last jittered effect, so a plain sound must reset it. This
    // pitch ignores the time scale.
    effectSource->SetPitch(1);
  }
  PlayOnce(sound, volume);
}

void AudioManager::StopMusic() {
  if (musicSource) musicSource->Stop();
}

// A null clip, a lacking source or a clip still cooling down drops the request without queuing it.
// Clips are compared by handle, so two sounds that share one clip also share its cooldown.
void AudioManager::PlayOnce(const Clip& sound, float volume) {
  if (!sound || !effectSource) return;
  if (std::find(disabledClips.begin(), disabledClips.end(), sound) != disabledClips.end()) return;
  effectSource->PlayOneShot(sound, volume);
  StartRoutine(ClipCooldown(sound));
}

// The clip is taken by value because the routine outlives the call that started it; a reference
// could dangle across the wait.
engine::Routine AudioManager::ClipCooldown(Clip clip) {
  disabledClips.push_back(clip);
  co_await engine::WaitSeconds{effectCooldown};
  if (auto it = std::find(disabledClips.begin(), disabledClips.end(), clip); it != disabledClips.end())
    disabledClips.erase(it);
}
