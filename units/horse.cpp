#include "units/horse.h"

#include <cmath>
#include <string>

#include "match/attack_data_melee.h"
#include "match/enum_names.h"
#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/animator.h"
#include "platform/scene/scene_object.h"
#include "units/knight.h"
#include "units/kind_attacks.h"

using engine::Vec3;

void Horse::PostInstantiationActions() {
  trampleAttack = KindAttacks::Find(card, Card::SpecialAttackId::HorseTrample);
  if (!trampleAttack)
    engine::Log::Error(std::string(card ? ToString(card->cardId) : "Unknown") +
                       ": a horse's card has no HorseTrample attack; it runs without trampling");
}

// The spawner links the rider before it initialises the mount.
void Horse::PostInitializeUnit() { knight = dynamic_cast<Knight*>(riderUnit); }

void Horse::PostTimerUpdate(float dt) { trampleCooldownTimer -= dt; }

bool Horse::OverrideMovementUpdate() {
  Trample();
  MovementUpdate();
  return true;
}

void Horse::Trample() {
  if (!trampleAttack || !(trampleCooldownTimer < 0)) return;
  // The strike may change the field before the move-target search.
  ForgetSurvey();
  const int32_t found = KindAttacks::OverlapEnemies(*this, *trampleAttack);
  // Nothing struck here searches the buffer again before the loop ends.
  for (int32_t i = 0; i < found; ++i) {
    Unit* struck = KindAttacks::UnitAt(i);
    if (struck && struck->card && struck->card->size < currentSize) KindAttacks::StrikeRoll(*this, *trampleAttack, *struck);
  }
  trampleCooldownTimer = trampleAttack->attackCooldown;
}

bool Horse::OverrideAttackUpdate() {
  // Carrying a rider, the base step only stops the horse; the rider strikes.
  AttackUpdate();
  // The pair leaves its attack pause together.
  if (riderUnit) attackCooldownTimer = riderUnit->attackCooldownTimer;
  return true;
}

bool Horse::OverrideTakeDamage(float damage, bool critical, bool canBeParried) {
  if (!riderUnit) {
    DefaultTakeDamage(damage, critical, canBeParried);
    return true;
  }
  if (engine::Random::Range(0.0f, 1.0f) < GVar::chanceToHitRider) {
    riderUnit->TakeDamage(damage, critical, canBeParried);
    return true;
  }
  DefaultTakeDamage(damage, critical, canBeParried);
  // A horse that dies throws its rider in its own death; one that lives may panic.
  if (health > 0 && riderUnit && engine::Random::Range(0.0f, 1.0f) < GVar::horsePanicChance &&
      !(knight && knight->MakeRideCheck()))
    riderUnit->DismountUnit();
  return true;
}

void Horse::PostDismountUnit() {
  if (!(health > 0)) return;
  status = Status::Fleeing;
  moveTarget = nullptr;
  attackTarget = nullptr;
  if (animator) animator->Play("Move", 0, 0);
  // Straight across the battlefield, to one side or the other.
  movementDirection = engine::Random::Range(0.0f, 1.0f) < 0.5f ? Vec3::Forward() : -Vec3::Forward();
  if (BodyPivot()) BodyPivot()->SetRight(movementDirection);
}

void Horse::PostUpdate() {
  if (!(std::abs(Object().Position().z) > kFieldHalfDepth)) return;
  // A pair that flees across the line leaves its rider on the field rather than hanging on a
  // horse that is back in its pool.
  if (riderUnit) riderUnit->DismountUnit();
  ReturnUnitToPool();
}
