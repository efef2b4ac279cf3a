#pragma once

#include <cstdint>

#include "match/attack_data_base.h"
#include "platform/core/vector.h"

struct ProjectileData;

struct AttackDataRanged : AttackDataBase {
  const ProjectileData* projectileData = nullptr;
  // Per attack for a unit; per defender per volley for a castle floor.
  int32_t projectileAmount = 0;
  // Relative to the shooter; a unit mirrors x to its facing.
  engine::Vec3 shootPositionOffset;
  // Units only: castle floors take their speed from the swipe.
  float projectileVelocity = 0;
  // Units: world units of scatter around the aim point. Castle volleys: a multiplier of the
  // distance-scaled scatter.
  float projectileSpread = 0;
  bool useLowTrajectory = false;
  // Castle floors, in degrees; the trebuchet releases when its sweep reaches minAngle.
  float minAngle = 0;
  float maxAngle = 0;
};
