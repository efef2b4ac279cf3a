/*
 * Takes projectiles and units from the battlefield's own pools and spawners, then pins whatever
 * would make a hit vary: walking, parrying, dodging and damage ranges.
 */
#include "tests/ballistics/ballistics_world.h"

#include "ballistics/aim_help.h"
#include "ballistics/projectile.h"
#include "match/player.h"
#include "platform/scene/scene_object.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

Projectile& BallisticsWorld::Launch(ProjectileId id, int side, engine::Vec3 from, engine::Vec3 velocity,
                                    const ProjectileData& data, bool friendlyFire) {
  engine::SceneObject* copy = Pooler().GetPooledObject(ObjectPooler::Type::Projectile, static_cast<int32_t>(id));
  // Placed before InitializeProjectile, so the launch starts from this position and not from where
  // the pooled copy was last left.
  copy->SetPosition(from);
  Projectile& projectile = *copy->GetBehaviour<Projectile>();
  projectile.InitializeProjectile(side, velocity, &data, friendlyFire);
  return projectile;
}

// The flag is tested before each step, so a flight already over costs no frame, and one that ends
// on the last allowed frame still returns true.
bool BallisticsWorld::StepUntilLanded(const Projectile& projectile, int maxFrames) {
  for (int i = 0; i < maxFrames && !projectile.alreadyCollided; ++i) Step();
  return projectile.alreadyCollided;
}

Unit& BallisticsWorld::StandingUnit(Card::CardId card, int side, engine::Vec3 at) {
  Unit& unit = *Spawner(side).SpawnSingleUnit(CardOf(card), at);
  unit.currentMovementSpeed = 0;
  // A cooldown still running holds the move back; a test that wants a dodge sets its timer below
  // zero again.
  unit.parryCooldownTimer = 1000;
  unit.dodgeCooldownTimer = 1000;
  return unit;
}

AimHelp& BallisticsWorld::Aim(int side) { return *Side(side).aimHelp->GetBehaviour<AimHelp>(); }

ProjectileData FixedData(ProjectileId id, float unitDamage, float castleDamage, float areaRadius) {
  ProjectileData data;
  data.projectileId = id;
  data.damageToUnitsRange = {unitDamage, unitDamage};
  data.damageToCastleRange = {castleDamage, castleDamage};
  data.damageAreaRadius = areaRadius;
  return data;
}
