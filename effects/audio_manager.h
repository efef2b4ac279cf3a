// The match scene's sound player: one source for overlapping effect one-shots (on its own
// object), one for music and the match-end stings (on its first child). Effects get a slight
// random pitch and volume; a clip that has just played is muted for `effectCooldown` seconds
// so a crowd hitting at once does not stack one sound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/effects_random.h"
#include "effects/effects_settings.h"
#include "platform/scene/behaviour.h"

namespace engine {
class AssetLibrary;
class AudioClip;
class AudioSource;
class SceneObject;
class World;
}  // namespace engine

class AudioManager : public engine::Behaviour {
 public:
  using Clip = std::shared_ptr<const engine::AudioClip>;

  enum class Sound : int32_t {
    None = 0,
    ArrowLoad = 1,
    ArrowLaunch = 2,
    ArrowHitGround = 3,
    ArrowHitUnit = 4,
    ArrowHitCastle = 5,
    BoltLoad = 6,
    BoltLaunch = 7,
    BoltHitGround = 8,
    BoltHitUnit = 9,
    BoltHitCastle = 10,
    TrebuchetLoad = 11,
    TrebuchetLaunch = 12,
    TrebuchetHitGround = 13,
    TrebuchetHitUnit = 14,
    TrebuchetHitCastle = 15,
    UnitSpawn = 16,
    UnitAttack = 17,
    UnitDamage = 18,
    UnitDie = 19,
    DragonSpawn = 20,
    DragonAttack = 21,
    DragonDamage = 22,
    DragonDie = 23,
    Spell = 24,
    Retreat = 25,
    Win = 26,
    ReachCastle = 27,
    DestroyCastle = 28,
    Lose = 29,
  };
  static constexpr int32_t kSoundCount = 30;

  // The registered manager; cleared when it is destroyed.
  static inline AudioManager* instance = nullptr;
  // Effects may play: off during each manager's start-up quiet period and after destruction.
  static inline bool isEnabled = false;

  // Builds the manager's object (both sources, every clip from the asset library; the
  // placeholder sounds are registered first where no recording exists) into the active scene.
  static engine::SceneObject* BuildObject(engine::World& world, engine::AssetLibrary& assets,
                                          const EffectsSettings& settings);
  // The registered manager unless it is being destroyed; null otherwise.
  static AudioManager* Registered();

  explicit AudioManager(const EffectsSettings& settings = {});

  void PlayEffect(Sound sound, float volume);
  void PlaySound(const Clip& sound, float volume, bool randomPitch);
  void StopMusic();
  // The clips an identifier may play: one for most, the alternatives of an array identifier,
  // none for None and values outside the table.
  std::vector<Clip> ClipsOf(Sound sound) const;
  EffectsRandom& CosmeticRandom() { return random_; }

  void OnCreate() override;
  void OnDestroy() override;

  float effectCooldown = 0.1f;
  Clip musicMenu, musicBattle;
  Clip unitTakeCrit, unitParry, unitDamage, impactTrebuchet, particleStone, particleWood;
  Clip arrowLoad, arrowLaunch, arrowHitGround, arrowHitUnit, arrowHitCastle;
  Clip boltLoad, boltLaunch, boltHitGround, boltHitUnit;
  Clip trebuchetLoad, trebuchetLaunch, trebuchetHitGround, trebuchetHitUnit, trebuchetHitCastle;
  Clip unitSpawn, dragonSpawn, dragonAttack, dragonDamage, dragonDie, retreat, win, lose, destroyCastle;
  std::vector<Clip> unitDie, unitAttack, boltHitCastle, spell, reachCastle;
  engine::AudioSource* effectSource = nullptr;
  engine::AudioSource* musicSource = nullptr;
  std::vector<Clip> disabledClips;

 private:
  static bool CanPlay();
  // Draws the pitch and volume jitter; returns the play volume.
  float Jitter(float volume);
  void PlayOnce(const Clip& sound, float volume);
  void StartQuietPeriod();
  engine::Routine ClipCooldown(Clip clip);
  const std::vector<Clip>* Alternatives(Sound sound) const;
  // The clip of an identifier that has one; null for the array identifiers, None and values
  // outside the table.
  const Clip* SingleClip(Sound sound) const;

  bool beginGameImmediately_;
  EffectsRandom random_;
  engine::RoutineHandle quiet_;
};
