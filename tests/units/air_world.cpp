/*
 * Puts units and arrows into a started UnitsWorld through its own spawners and pool, then adjusts
 * them for a test. Standing units lose their speed and get cooldowns too long to run out, while a
 * dragon is left as spawned so that it flies its normal course.
 */
#include "tests/units/air_world.h"

#include "ballistics/projectile.h"
#include "platform/scene/scene_object.h"
#include "units/dragon.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

Unit& StandingUnit(UnitsWorld& world, Card::CardId card, int side, engine::Vec3 at) {
  Unit& unit = *world.Spawner(side).SpawnSingleUnit(world.CardOf(card), at);
  unit.currentMovementSpeed = 0;
  unit.parryCooldownTimer = 1000;
  unit.dodgeCooldownTimer = 1000;
  return unit;
}

Dragon& SpawnDragon(UnitsWorld& world, int side, engine::Vec3 at) {
  Unit* unit = world.Spawner(side).SpawnSingleUnit(world.CardOf(Card::CardId::Card_Dragon), at);
  return *dynamic_cast<Dragon*>(unit);
}

Projectile& LaunchArrow(UnitsWorld& world, int side, engine::Vec3 from, engine::Vec3 velocity) {
  // Shared by all arrows and passed by address, so it has to outlive each call. Both ends of each
  // range are 1, which leaves the damage nothing to vary.
  static const ProjectileData data = [] {
    ProjectileData d;
    d.projectileId = ProjectileId::CastleArrow;
    d.damageToUnitsRange = {1, 1};
    d.damageToCastleRange = {1, 1};
    return d;
  }();
  engine::SceneObject* copy =
      world.Pooler().GetPooledObject(ObjectPooler::Type::Projectile, static_cast<int32_t>(ProjectileId::CastleArrow));
  copy->SetPosition(from);
  Projectile& arrow = *copy->GetBehaviour<Projectile>();
  arrow.InitializeProjectile(side, velocity, &data, false);
  return arrow;
}
