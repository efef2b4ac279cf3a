// What the dragon and mage tests share on the units' battlefield: units that stand still,
// arrows launched from the pool, a dragon weaving over a lane.
#pragma once

#include "match/card.h"
#include "match/projectile_data.h"
#include "platform/core/vector.h"
#include "tests/units/units_world.h"

class Dragon;
class Projectile;
class Unit;

// Spawned where told, it neither walks, parries nor dodges.
Unit& StandingUnit(UnitsWorld& world, Card::CardId card, int side, engine::Vec3 at);
Dragon& SpawnDragon(UnitsWorld& world, int side, engine::Vec3 at);
// An arrow of `side` from the pool, flying from `from` with `velocity`, one damage a hit.
Projectile& LaunchArrow(UnitsWorld& world, int side, engine::Vec3 from, engine::Vec3 velocity);
