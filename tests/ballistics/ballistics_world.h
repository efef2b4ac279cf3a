// The real battlefield with its pools, and the few moves the ballistics tests share: launching a
// projectile from its pool, stepping until a flight is over, standing a unit still.
#pragma once

#include "match/projectile_data.h"
#include "match/shared_enums.h"
#include "platform/core/vector.h"
#include "tests/units/units_world.h"

class AimHelp;
class Projectile;
class Unit;

class BallisticsWorld : public UnitsWorld {
 public:
  BallisticsWorld() { Start(); }

  Projectile& Launch(ProjectileId id, int side, engine::Vec3 from, engine::Vec3 velocity, const ProjectileData& data,
                     bool friendlyFire = false);
  // Steps until the flight is over; false when it is still on after `maxFrames`.
  bool StepUntilLanded(const Projectile& projectile, int maxFrames = 600);
  // A unit of `side` that will not walk, parry or dodge while a test shoots at it.
  Unit& StandingUnit(Card::CardId card, int side, engine::Vec3 at);
  AimHelp& Aim(int side);
};

// Damage data whose draws cannot vary: one value per range, no double damage.
ProjectileData FixedData(ProjectileId id, float unitDamage, float castleDamage, float areaRadius = 0);
