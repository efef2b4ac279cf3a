// Fields shared by both kinds of attack record.
#pragma once

#include "match/card.h"

struct AttackDataBase {
  Card::SpecialAttackId specialAttackId = Card::SpecialAttackId::None;
  Card::AttackType attackType = Card::AttackType::SingleMelee;
  float attackRange = 0;
  // Between two attacks; for a defender card the floor's reload time; also a unit's parry
  // and dodge cooldown.
  float attackCooldown = 0;
  float attackWindup = 0;
  bool alwaysCheckForNewTarget = false;
  bool friendlyFire = false;
};
