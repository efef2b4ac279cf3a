// The pieces the kinds' own attacks share: finding a card's special attack, the box queries
// into the one overlap buffer, and the roll of a blow struck in passing (the knight's ride
// attack, the horse's trample).
#pragma once

#include <cstdint>

#include "match/card.h"
#include "platform/core/vector.h"

struct AttackDataMelee;
class Unit;

class KindAttacks {
 public:
  // The card's special melee attack with this id; when several carry it, the last one.
  static const AttackDataMelee* Find(const Card* card, Card::SpecialAttackId id);
  // The enemy side's field-unit mask for a unit of side `playerIndex`.
  static uint32_t EnemyUnitMask(int32_t playerIndex);
  // Colliders on `layerMask` touching the axis-aligned box, into Tools' shared buffer; returns
  // (and records) how many.
  static int32_t Overlap(engine::Vec3 centre, engine::Vec3 halfExtents, uint32_t layerMask);
  // Enemies of `attacker` in a box of the attack's area size centred on the attacker.
  static int32_t OverlapEnemies(const Unit& attacker, const AttackDataMelee& attack);
  // The unit whose body holds the shared buffer's entry `index`, or null.
  static Unit* UnitAt(int32_t index);
  // Lands with the attacker's hit chance; critical (the range's max) with the game's critical
  // chance, otherwise a whole number from the range; always parryable.
  static void StrikeRoll(const Unit& attacker, const AttackDataMelee& attack, Unit& struck);
};
