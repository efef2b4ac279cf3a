#pragma once

#include "match/attack_data_base.h"
#include "match/min_max_range.h"
#include "platform/core/vector.h"

struct AttackDataMelee : AttackDataBase {
  // Drawn with GetRandomValue; a critical hit deals max.
  MinMaxRange damageToUnitsRange;
  // Full size of the box searched for victims of an area attack.
  engine::Vec3 areaSize;
  // Otherwise the box sits half its x size ahead of the attacker.
  bool areaCenterAtUnit = false;
};
