// A pooled missile: launched by its shooter, it moves itself under gravity each frame, reacts
// to trigger contacts with shields, castles, the ground and units, deals its damage, and
// switches itself off (back to its pool) once its flight is over and its timer has run out.
#pragma once

#include <cstdint>

#include "match/shared_enums.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Collider;
class MeshRenderer;
class ParticleSystem;
class SceneObject;
class TrailRenderer;
}  // namespace engine
struct ProjectileData;
class Unit;

class Projectile : public engine::Behaviour {
 public:
  using Id = ProjectileId;
  // Children of a projectile's object template, by index.
  static constexpr int kModelChild = 0;   // tinted; its first child, if any, carries the trail
  static constexpr int kExtraChild = 1;   // a rock's shadow, a fireball's flame
  // Seconds a projectile stuck in a body stays; its unit takes it off sooner.
  static constexpr float kStuckTime = 9999;
  static constexpr float kFellThroughHeight = -0.5f;

  // What every frame of a flight reads and writes comes first, right after the behaviour's own
  // fields, so a flying projectile's frame touches two cache lines of it rather than three.
  engine::Vec3 currentVelocity;
  float flyTime = 0;
  float destroyTimer = 0;
  bool alreadyCollided = true;
  bool rolling = false;
  // The flight is over and its shadow was placed once more where it ended: a resting rock's
  // shadow stays where it is, without a ray every frame for the 20 s it lies there.
  bool shadowSettled = false;
  bool critical = false;
  const ProjectileData* projectileData = nullptr;

  Id id = Id::CastleArrow;
  float damage = 0;
  int32_t playerIndex = -1;
  float soundVolume = 1;
  // Never touched again: the shooter, or the unit the projectile last bounced off.
  engine::Collider* ownerCollider = nullptr;
  engine::MeshRenderer* _renderer = nullptr;
  engine::Collider* _collider = nullptr;
  engine::TrailRenderer* trailRenderer = nullptr;
  engine::SceneObject* shadow = nullptr;
  float destroyTime = 20;
  int32_t friendlyUnits = 0, enemyUnits = 0, enemyCastle = 0, enemyDeflect = 0;
  bool friendlyFire = true;
  float startVelocity = 0;
  int32_t deflectCount = 0;
  uint32_t shadowCastMask = 0;
  float rockRadius = 0.135f;

  void OnCreate() override;
  void OnUpdate() override;
  void OnContactBegin(engine::Collider& other) override;
  // A landed projectile's frames only count its timers down: it sleeps through them (see
  // OnUpdate) and does them here when it wakes.
  void OnUpdatesSkipped(const engine::SkippedFrames& deltas) override;

  // The caller has placed the projectile at the launch point (and, for a unit's shot, set
  // ownerCollider to the shooter's collider).
  void InitializeProjectile(int32_t newPlayerIndex, engine::Vec3 newVelocity, const ProjectileData* newProjectileData,
                            bool friendlyFire);
  // The one launch path of castles and units: a copy of the data's kind from the match's pool,
  // placed at `start`, turned to `rotation`, then launched; null when the pool has none (it has
  // said why). `owner` (the shooter's collider, or null) is never hit by this flight.
  static Projectile* Launch(engine::Vec3 start, engine::Quat rotation, engine::Vec3 velocity, int32_t side,
                            const ProjectileData& data, bool friendlyFire, engine::Collider* owner);
  void CalculateDamage();
  // Ends the flight where it is. A landed projectile sleeps, its destroyTimer and flyTime
  // counted on its waking: whoever reads or writes them meanwhile calls WakeUpdates first.
  void ResetVariables();

 protected:
  // What a rock does differently; the plain missile's answers are the defaults.
  virtual bool IsRock() const { return false; }
  virtual void HitGround() { alreadyCollided = true; }
  // A direct (not area) hit on a unit.
  virtual void HitUnit(engine::Collider& other);
  // A castle's direct damage before it is dealt.
  virtual float ScaleCastleDamage(float drawn) const { return drawn; }
  // The share of the launch speed left.
  float SpeedShare() const;

 private:
  void HitShield(engine::Collider& shield);
  void HitCastle(engine::Collider& castle);
  // True when the flight ends.
  bool DealDamageToUnit(engine::Collider& other);
  void DealAreaDamage();
  void BounceOff(engine::Vec3 from);
  // One frame of flight: turned along the velocity, gravity, the step.
  void FlyStep(float t);
  void UpdateShadow();
  // Position().y, without refreshing a root's world cache.
  float Height() const;
  // A fireball's flame on child 1; null for every other kind.
  engine::ParticleSystem* Flame() const;
  bool IsUnitHit(int32_t layer) const;
};

// Rounds to the nearest whole number, halves to the even neighbour.
float RoundHalfEven(float x);
