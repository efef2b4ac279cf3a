/*
 * Helpers for the area attacks of several unit kinds. Find picks the attack from the card, an
 * overlap query fills the collider buffer in Tools, and UnitAt reads it entry by entry for the
 * strikes. That buffer is shared, so another query made inside such a loop replaces the entries
 * still to be read.
 */
#include "units/kind_attacks.h"

#include <span>

#include "match/attack_data_melee.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/tools.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"
#include "units/unit.h"

const AttackDataMelee* KindAttacks::Find(const Card* card, Card::SpecialAttackId id) {
  const AttackDataMelee* found = nullptr;
  if (!card) return found;
  // The loop does not stop at a match, so the last attack with this id wins.
  for (const AttackDataMelee* attack : card->specialMeleeAttackArray)
    if (attack && attack->specialAttackId == id) found = attack;
  return found;
}

uint32_t KindAttacks::EnemyUnitMask(int32_t playerIndex) {
  const GameManager* gm = GameManager::instance;
  if (!gm) return 0;
  // Any index other than 1 counts as the first side and gets the second side's mask.
  return playerIndex == 1 ? gm->P1UnitMask : gm->P2UnitMask;
}

int32_t KindAttacks::Overlap(engine::Vec3 centre, engine::Vec3 halfExtents, uint32_t layerMask) {
  Tools::rcColliderArrayLength = engine::Physics::OverlapBox(centre, halfExtents, std::span(Tools::rcColliderArray),
                                                             engine::Quat::Identity(), layerMask);
  return Tools::rcColliderArrayLength;
}

int32_t KindAttacks::OverlapEnemies(const Unit& attacker, const AttackDataMelee& attack) {
  // areaSize is the full size: (3, 2, 2) reaches 1.5, 1 and 1 from the attacker's position.
  return Overlap(attacker.Object().Position(), attack.areaSize * 0.5f, EnemyUnitMask(attacker.playerIndex));
}

Unit* KindAttacks::UnitAt(int32_t index) {
  // Entries beyond the last query's count may be left over from an earlier one.
  if (index < 0 || index >= Tools::rcColliderArrayLength) return nullptr;
  const engine::Collider* collider = Tools::rcColliderArray[static_cast<size_t>(index)];
  return collider ? Unit::On(*collider->Object().Root()) : nullptr;
}

void KindAttacks::StrikeRoll(const Unit& attacker, const AttackDataMelee& attack, Unit& struck) {
  // An attacker without a card has a chance of 0 and never hits.
  const float hitChance = attacker.card ? attacker.card->attackHitChance : 0;
  if (!(engine::Random::Range(0.0f, 1.0f) < hitChance)) return;
  // The second roll happens only after a hit: chances of 0.8 and 0.1 make 8% of strikes critical.
  // A critical strike deals the range's maximum.
  if (engine::Random::Range(0.0f, 1.0f) < GVar::criticalAttackChance) {
    struck.TakeDamage(attack.damageToUnitsRange.max, true, true);
  } else {
    struck.TakeDamage(attack.damageToUnitsRange.GetRandomValue(), false, true);
  }
}
