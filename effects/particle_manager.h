// The match scene's shared particle effects: one system per kind, moved to where an effect
// is wanted and played or made to emit a few particles. No effect ever creates an object.
#pragma once

#include <cstdint>

#include "effects/effects_random.h"
#include "effects/effects_settings.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class ParticleSystem;
class SceneObject;
class World;
}  // namespace engine

class ParticleManager : public engine::Behaviour {
 public:
  enum class Particle : int32_t {
    None = 0,
    ShockWave = 1,
    SmokePuff = 2,
    Launch = 3,
    RockCollision = 4,
    MiniPuff = 5,
    BloodSplat = 6,
    DestroyTrebuchet = 7,
    BigShockWave = 8,
    DestroyCastle = 9,
  };
  static constexpr int32_t kParticleCount = 10;

  enum class Layer : int32_t {
    Terrain = 0,
    Projectile = 1,
    P1Unit = 2,
    P1Castle = 3,
    P1CastleUnit = 4,
    P2Unit = 5,
    P2Castle = 6,
    P2CastleUnit = 7,
  };

  static inline ParticleManager* instance = nullptr;
  static inline bool isEnabled = false;

  // Builds the manager's object with one child per effect system (EffectParticleSystems)
  // into the active scene.
  static engine::SceneObject* BuildObject(engine::World& world, const EffectsSettings& settings);
  static ParticleManager* Registered();
  // The game's layer number, or -1 (and "Particle Layer not valid") for any other value.
  static int32_t GetLayer(Layer layer);

  explicit ParticleManager(const EffectsSettings& settings = {});

  // objPos is where the effect belongs, hitPos where something struck (blood and trebuchet
  // debris appear there).
  void PlayParticle(Particle particle, engine::Vec3 objPos, engine::Vec3 hitPos);
  // The system a kind plays through (BigShockWave: its own burst system); null for None.
  engine::ParticleSystem* SystemOf(Particle particle) const;
  EffectsRandom& CosmeticRandom() { return random_; }

  void OnCreate() override;
  void OnDestroy() override;

  engine::ParticleSystem* shockWave = nullptr;
  engine::ParticleSystem* smokePuff = nullptr;
  engine::ParticleSystem* launch = nullptr;
  engine::ParticleSystem* rockCollision = nullptr;
  engine::ParticleSystem* miniPuff = nullptr;
  engine::ParticleSystem* bloodSplatter = nullptr;
  engine::ParticleSystem* destroyTrebuchet = nullptr;
  engine::ParticleSystem* bigShockWave = nullptr;
  engine::ParticleSystem* destroyCastle = nullptr;

 private:
  void StartQuietPeriod();
  EffectsRandom random_;
  engine::RoutineHandle quiet_;
};
