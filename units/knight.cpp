#include "units/knight.h"

#include <string>

#include "match/attack_data_melee.h"
#include "match/enum_names.h"
#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/scene/scene_object.h"
#include "units/kind_attacks.h"

using engine::Vec3;

bool Knight::MakeRideCheck() const { return engine::Random::Range(0.0f, 1.0f) < GVar::knightRideSkill; }

void Knight::PostInstantiationActions() {
  rideAttack = KindAttacks::Find(card, Card::SpecialAttackId::KnightRide);
  if (!rideAttack)
    engine::Log::Error(std::string(card ? ToString(card->cardId) : "Unknown") +
                       ": a knight's card has no KnightRide attack; it rides without striking in passing");
}

void Knight::PostTimerUpdate(float dt) { rideAttackCooldownTimer -= dt; }

bool Knight::OverrideTargetSolver(Unit*& newTarget, TargetPriority& priority) {
  if (!mountUnit) return false;
  // Mounted, the knight sticks to the fight it is in and leaves smaller enemies to the ride
  // attack and the trample.
  if (!attackTarget && primaryAttack) {
    newTarget = PollForTarget(primaryAttack->attackRange, Card::TargetingMode::IgnoreSmallerUnits);
    priority = TargetPriority::Primary;
  }
  return true;
}

bool Knight::OverrideMovementUpdate() {
  RideAttack();
  MovementUpdate();
  return true;
}

void Knight::RideAttack() {
  if (attackTarget || !rideAttack || !(rideAttackCooldownTimer < 0)) return;
  // The strike may change the field before the move-target search.
  ForgetSurvey();
  if (KindAttacks::OverlapEnemies(*this, *rideAttack) > 0) {
    if (animator) animator->Play("RideAttack", 0, 0);
    // Only the first enemy found is struck, and only when it is smaller than the knight.
    Unit* struck = KindAttacks::UnitAt(0);
    if (struck && struck->card && struck->card->size < currentSize) KindAttacks::StrikeRoll(*this, *rideAttack, *struck);
  }
  // Added, not set: after a long fight the timer may still be below 0, and the check runs
  // again on the following frames until it is not.
  rideAttackCooldownTimer += rideAttack->attackCooldown;
}

void Knight::SpecialTargetCheck(OverlapBuffer& colliders, float& closestDist, engine::Collider*& closestUnit) {
  const float facingX = BodyPivot() ? BodyPivot()->Right().x : movementDirection.x;
  const Vec3 own = Object().Position();
  for (int32_t i = 0; i < Tools::rcColliderArrayLength && i < static_cast<int32_t>(colliders.size()); ++i) {
    engine::Collider* collider = colliders[static_cast<size_t>(i)];
    if (!collider) continue;
    const Vec3 at = collider->Object().Position();
    if (!((own.x - at.x) * facingX < 0)) continue;
    const float distance = Vec3::Distance(own, at);
    if (distance < closestDist) {
      closestDist = distance;
      closestUnit = collider;
    }
  }
}
