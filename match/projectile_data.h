#pragma once

#include "match/min_max_range.h"
#include "match/shared_enums.h"

struct ProjectileData {
  ProjectileId projectileId = ProjectileId::CastleArrow;
  MinMaxRange damageToUnitsRange;
  MinMaxRange damageToCastleRange;
  float doubleDamageChance = 0;
  bool isParryable = false;
  // Above 0: damages everything within this radius of the impact instead of what it touched.
  float damageAreaRadius = 0;
  bool hasShadow = false;
};
