#include "units/giant.h"

#include <string>

#include "match/attack_data_melee.h"
#include "match/enum_names.h"
#include "match/game_manager.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "units/kind_attacks.h"

void Giant::PostInstantiationActions() {
  // The stomp takes the place of a ranged attack, which a giant does not have.
  if (const AttackDataMelee* stomp = KindAttacks::Find(card, Card::SpecialAttackId::GiantStomp)) {
    secondaryAttack = stomp;
  } else {
    engine::Log::Error(std::string(card ? ToString(card->cardId) : "Unknown") +
                       ": a giant's card has no GiantStomp attack; it fights with its blow alone");
  }
}

bool Giant::OverrideTargetSolver(Unit*& newTarget, TargetPriority& priority) {
  if (!card || !primaryAttack) return true;
  if (!attackTarget) {
    SurveyBeforeSearches();
    newTarget = PollForTarget(primaryAttack->attackRange, card->targetingMode);
    priority = TargetPriority::Primary;
    // The stomp hits whatever stands around the giant, whatever the blow would pick.
    if (!newTarget && secondaryAttack) {
      newTarget = PollForTarget(secondaryAttack->attackRange, Card::TargetingMode::AllUnits);
      priority = TargetPriority::Secondary;
    }
  } else if (attackTargetPriority == TargetPriority::Secondary && secondaryAttack &&
             secondaryAttack->alwaysCheckForNewTarget) {
    newTarget = PollForTarget(primaryAttack->attackRange, card->targetingMode);
    priority = TargetPriority::Primary;
  }
  return true;
}

bool Giant::OverrideAttackUpdate() {
  currentVelocity = engine::Vec3::Zero();
  // Both strike as an area, whatever the attack data's own type says.
  if (attackTargetPriority == TargetPriority::Secondary && secondaryAttack) {
    AttackAreaMelee(*secondaryAttack, "AttackStomp");
  } else if (primaryAttack) {
    AttackAreaMelee(*primaryAttack, "AttackMelee");
  }
  return true;
}

void Giant::PostDeathActions() { StartRoutine(CrushRoutine()); }

engine::Routine Giant::CrushRoutine() {
  co_await engine::WaitSeconds{kCrushDelay};
  const GameManager* gm = GameManager::instance;
  const uint32_t bothSides = gm ? gm->P1UnitMask | gm->P2UnitMask : 0;
  const int32_t found =
      KindAttacks::Overlap(Object().Position() + movementDirection * kCrushReach, kCrushHalfExtents, bothSides);
  // Once per collider: a body with several in the box is crushed by each.
  for (int32_t i = 0; i < found; ++i)
    if (Unit* crushed = KindAttacks::UnitAt(i)) crushed->TakeDamage(1, true, false);
}
