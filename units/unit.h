// The behaviour every combatant shares: a field unit's card, side, health, targets, timers and
// motion, and the common per-frame machine. Kinds derive from it and change the machine only
// through the sixteen virtual hooks; a Grunt overrides none of them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/particle_manager.h"
#include "match/card.h"
#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "match/tools.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Animator;
class AudioClip;
class Collider;
class Image;
class MeshRenderer;
class SceneObject;
}  // namespace engine
struct AttackDataBase;
struct AttackDataMelee;
struct AttackDataRanged;

class Unit : public engine::Behaviour {
 public:
  using Id = UnitId;
  using Size = UnitSize;
  using Status = UnitStatus;
  using TargetPriority = UnitTargetPriority;
  static constexpr int kExecutionOrder = ExecutionOrder::kUnit;
  using OverlapBuffer = std::array<engine::Collider*, Tools::kOverlapBufferSize>;

  // Children of a unit's object template, by index.
  static constexpr int kBodyPivotChild = 0;  // right axis = facing axis
  static constexpr int kModelChild = 0;      // under the pivot; carries the animator
  static constexpr int kBodyMeshChild = 1;   // under the model
  static constexpr int kDeathMeshChild = 1;  // under the pivot
  static constexpr int kColliderChild = 1;
  static constexpr int kShadowChild = 2;
  static constexpr int kHealthBarChild = 3;  // → child 0 → child 0 is the fill image

  ~Unit() override;
  // object.GetBehaviour<Unit>(), without the cast through its behaviours for the object of a
  // unit made by InstantiationActions: each such unit leaves itself in a table by its object's
  // handle index (see Unit::Register) while it lives.
  static Unit* On(const engine::SceneObject& object);

  // --- What every frame's step reads, together at the front: a marching unit's step then
  // touches a few cache lines of its object instead of most of them.
  const Card* card = nullptr;
  engine::SceneObject* shadow = nullptr;
  Unit* mountUnit = nullptr;
  Unit* riderUnit = nullptr;
  Unit* moveTarget = nullptr;
  Unit* attackTarget = nullptr;
  Status status = Status::Moving;
  int32_t playerIndex = -1;
  float moveTargetCheckTimer = 0;
  float attackTargetCheckTimer = 0;
  // Each may be used while below 0.
  float parryCooldownTimer = 0;
  float dodgeCooldownTimer = 0;
  // Target and attack logic run only while this is below 0.
  float attackCooldownTimer = 0;
  float castingCooldownTimer = 0;
  // World units per second added to basePosition each frame.
  engine::Vec3 currentVelocity;
  // The logical ground position; the drawn one adds movementOffset.
  engine::Vec3 basePosition;
  engine::Vec3 movementOffset;
  engine::Vec3 movementDirection;
  float currentMovementSpeed = 0;
  float targetCheckInterval = 0.1f;
  bool falling = false;
  // Set by a kind whose PostUpdate puts the shadow where it belongs every step: the common
  // step then leaves the shadow alone instead of placing it for nothing.
  bool placesOwnShadow = false;
  TargetPriority attackTargetPriority = TargetPriority::Primary;
  // Rises at every death (and every return to the pool of a living unit); never reset, so a
  // remembered target is the same life exactly while targetDeathCount still equals it.
  int32_t deathCount = 0;
  int32_t targetDeathCount = 0;
  Size currentSize = Size::Small;
  int32_t enemyUnitLayer = 0;
  const AttackDataBase* primaryAttack = nullptr;
  const AttackDataBase* secondaryAttack = nullptr;
  engine::Collider* _collider = nullptr;

 private:
  engine::SceneObject* bodyPivot_ = nullptr;
  // The shadow's parent when ShadowUpdate or PlaceShadow last read it.
  const engine::SceneObject* shadowParentSeen_ = nullptr;
  // What ShadowUpdate last worked out for a shadow hung on the unit's own (parentless) object:
  // there the shadow's place depends on the object's height, turn and scale alone, not on
  // where it stands on the ground, so a unit walking on the flat reuses it.
  struct GroundedShadow {
    float height = 0;
    engine::Quat rotation;
    engine::Vec3 scale;
    engine::Vec3 local;
    bool known = false;
  };
  GroundedShadow groundedShadow_;
  struct EmptySurvey {
    engine::Vec3 centre;
    float half = 0;  // of the searches it stands for; the survey's own box was larger still
    uint32_t mask = 0;
    bool held = false;
  };
  EmptySurvey emptySurvey_;

 public:
  // --- The rest.
  std::shared_ptr<const engine::AudioClip> customDeathSound;
  ParticleManager::Particle customDeathParticles = ParticleManager::Particle::None;
  std::vector<engine::SceneObject*> projectileAttachPositions;
  std::vector<engine::SceneObject*> attachedProjectiles;
  engine::Image* healthBar = nullptr;
  int32_t enemyCastleLayer = 0;
  float unitVisibleAfterDeathTimer = 0;
  // Zero until the unit first flees.
  engine::Vec3 fleeDirection;
  engine::Quat baseRotation;
  float health = 0;
  float maxHealth = 0;
  engine::Animator* animator = nullptr;
  engine::MeshRenderer* _renderer = nullptr;

  // Once per created object, by the pool or the floor that made it.
  void InstantiationActions(const Card* unitCard);
  // At every spawn of this object.
  void InitializeUnit(int32_t newPlayerIndex);
  void MountUnit(Unit* mount);

  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnContactBegin(engine::Collider& other) override;
  void OnContactStay(engine::Collider& other) override;
  // A corpse or a unit in an attack's pause, at rest, sleeps through its steps (see AtRest)
  // and counts them here.
  void OnUpdatesSkipped(const engine::SkippedFrames& deltas) override;

  // Target finding.
  Unit* PollForTarget(float checkRange, Card::TargetingMode targetingMode);
  void TargetSolver(Unit*& newTarget, TargetPriority& priority);
  void AttackTargetUpdate();
  bool AttackTargetIsValid() const;
  void SetNewAttackTarget(Unit* other, TargetPriority priority);
  void SetNewMoveTarget(Unit* other);
  void CheckMoveTarget();

  // Movement and fleeing.
  void MovementUpdate();
  void SetFleeDirection();
  void StartMoving();
  void StopAttacking();

  // Attacks.
  void AttackUpdate();
  void AttackSingleMelee(const AttackDataBase& attack);
  void AttackAreaMelee(const AttackDataBase& attack, const char* animation);
  void AttackRanged();
  engine::Routine FireProjectiles(engine::Vec3 startPos, engine::Vec3 endPos, const AttackDataRanged* attack,
                                  bool deathProjectile);

  // Damage and death.
  void TakeDamage(float damage, bool critical, bool canBeParried);
  void DefaultTakeDamage(float damage, bool critical, bool canBeParried);
  void DeathActions(bool ignoreMorale);
  void DismountUnit();
  void ParentProjectile(engine::SceneObject* projectile);
  void ReturnUnitToPool();

  engine::SceneObject* BodyPivot() const { return bodyPivot_; }
  // x of the facing axis: +1 or -1 while the body pivot is not otherwise turned. On a unit's
  // own parentless object it depends only on the object's turn and the pivot's own, so it is
  // worked out again only when one of those changes.
  float FacingX() const;
  engine::SceneObject* Model() const { return model_; }
  engine::SceneObject* HealthBarHolder() const { return healthBarHolder_; }

 protected:
  // The hooks, in their slot order. A true result means the kind did the step itself.
  virtual void PostInstantiationActions() {}
  virtual void PostInitializeUnit() {}
  virtual void PostDeathActions() {}
  virtual void PostTimerUpdate(float /*dt*/) {}
  virtual bool OverrideAttackTargetUpdate() { return false; }
  virtual bool OverrideTargetSolver(Unit*& /*newTarget*/, TargetPriority& /*priority*/) { return false; }
  virtual bool OverrideMovementUpdate() { return false; }
  virtual bool OverrideAttackUpdate() { return false; }
  virtual bool OverrideAttackSingleMelee() { return false; }
  virtual bool OverrideAttackAreaMelee() { return false; }
  virtual bool OverrideAttackRanged() { return false; }
  virtual void PostUpdate() {}
  virtual bool OverrideTakeDamage(float /*damage*/, bool /*critical*/, bool /*canBeParried*/) { return false; }
  virtual void PostDismountUnit() {}
  // Picks from the shared overlap buffer (Tools::rcColliderArrayLength entries) by writing
  // closestUnit and closestDist.
  virtual void SpecialTargetCheck(OverlapBuffer& /*colliders*/, float& /*closestDist*/,
                                  engine::Collider*& /*closestUnit*/) {}
  virtual void FallToGround() {}

  // One search of the box that holds every box this frame's target searches will use (the
  // attack ranges and, when it is due, the move-target range). When it finds nothing, the
  // searches that follow from the same spot find nothing either and are not made, until
  // ForgetSurvey: anything that may change the field in between (a kind's strike) calls it.
  void SurveyForTargets(float reach);
  void ForgetSurvey() { emptySurvey_.held = false; }
  // The survey for a search with no target held: the primary and secondary attack ranges and
  // the due move-target search; none when a single search is all that may follow.
  void SurveyBeforeSearches();
  // The range of the move-target search this frame's movement step will make; 0 for none.
  float DueMoveSearchRange() const;

 private:
  void TimerUpdate(float dt);
  // On the ground, unmounted and still, with the body and its shadow where the step left
  // them: while dead or in an attack's pause, its next steps change nothing but its timers.
  bool AtRest() const;
  // The unit's own object as the step found it, for the shadow.
  struct ShadowStart {
    engine::Vec3 at;
    engine::Quat rotation;
    engine::Vec3 scale;
  };
  // True when the shadow waits to be set by PlaceShadow at the end of the step, from `start`.
  bool ShadowUpdate(ShadowStart& start);
  void PlaceShadow(const ShadowStart& start);
  void SetShadowPlace(engine::Vec3 local);
  // The shadow's local place under the unit's own parentless object standing as `start` says.
  engine::Vec3 GroundedShadowPlace(const ShadowStart& start);
  // The survey's box held none of the searcher's enemies: a search box centred on the same
  // point (same bits), with the same mask and no larger than `half`, holds none either.
  bool SurveyFoundNothing(engine::Vec3 centre, float half, uint32_t mask) const;
  void FallingUpdate(float dt);
  void DeadUpdate(float dt);
  void BodyVisibilityUpdate(float dt);
  void ContactPush(engine::Collider& other);
  void ReachEnemyCastle(engine::Collider& other);
  // Parry or dodge: true when the hit is ignored.
  bool IgnoresDamage(bool critical, bool canBeParried);
  void PlayDeathPose();
  engine::Routine TippingRoutine();
  // The attack the remembered target was chosen for.
  const AttackDataBase* ChosenAttack() const;
  // The melee data behind an attack, or null (logged, the attack's cooldown started).
  const AttackDataMelee* MeleeDataOf(const AttackDataBase& attack);
  void PlayAttackStart(const char* animation);
  engine::Routine SingleBlowRoutine(const AttackDataMelee& attack);
  engine::Routine AreaBlowRoutine(const AttackDataMelee& attack);
  // Rolls and deals the area blow on every enemy unit touching the box around `centre`.
  void StrikeArea(const AttackDataMelee& attack, engine::Vec3 centre);
  // One melee roll: hit, then critical; false when it misses.
  bool RollMeleeHit(const AttackDataMelee& attack, float& damage, bool& critical) const;
  // False when the body stood there already.
  bool PlaceAt(engine::Vec3 drawnPosition);
  // Leaves this unit in the table Unit::On reads, at its object's handle index.
  void Register();

  engine::SceneObject* model_ = nullptr;
  engine::SceneObject* deathMesh_ = nullptr;
  engine::SceneObject* healthBarHolder_ = nullptr;
  // Where Register left this unit in Unit::On's table; -1 for nowhere.
  int64_t slot_ = -1;
  // What FacingX last worked out on the unit's own parentless object.
  struct Facing {
    engine::Quat root;   // the object's turn, its parent being none
    engine::Quat pivot;  // the pivot's own turn, under the object
    float x = 0;
    bool held = false;
  };
  mutable Facing facing_;
};
