/*
 * Runs a match scene for unit tests and reads its state through the game's global instances. Start
 * must come before the lookups, which dereference those instances unchecked.
 */
#include "tests/units/units_world.h"

#include "match/game_content.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/scene/scene_object.h"
#include "units/object_pooler.h"
#include "units/unit.h"

UnitsWorld::UnitsWorld() : sandbox_("units") { world_.emplace(); }

// Ends the world explicitly while the sandbox still exists.
UnitsWorld::~UnitsWorld() { world_.reset(); }

void UnitsWorld::Start() {
  world_->LoadScene(GVar::GameScene);
  world_->Step();
}

Player& UnitsWorld::Side(int side) { return *GameManager::instance->players[side]; }
UnitSpawner& UnitsWorld::Spawner(int side) { return *Side(side).unitSpawner; }
ObjectPooler& UnitsWorld::Pooler() { return *ObjectPooler::instance; }
const Card* UnitsWorld::CardOf(Card::CardId id) { return GameManager::instance->Content()->GetCard(id); }

std::vector<Unit*> UnitsWorld::Active(UnitId id) {
  std::vector<Unit*> units;
  // The id's integer value picks the pool; copies inactive in the hierarchy are skipped.
  for (engine::SceneObject* copy : Pooler().pooledUnits[static_cast<int>(id)].pooledObjects)
    if (copy->ActiveInHierarchy()) units.push_back(copy->GetBehaviour<Unit>());
  return units;
}
