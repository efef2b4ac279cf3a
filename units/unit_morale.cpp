#include "units/unit_morale.h"

#include <algorithm>
#include <vector>

#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

// The side's list of living field units, or none without a tracker or for a side that is not 0 or 1.
std::vector<Unit*>* LivingUnitsOf(int32_t playerIndex) {
  MoraleManager* morale = MoraleManager::instance;
  if (!morale) return nullptr;
  if (playerIndex == 0) return &morale->p1Units;
  if (playerIndex == 1) return &morale->p2Units;
  return nullptr;
}

UnitSpawner* SpawnerOf(int32_t playerIndex) {
  const GameManager* match = GameManager::instance;
  if (!match || playerIndex < 0 || playerIndex > 1 || !match->players[playerIndex]) return nullptr;
  return match->players[playerIndex]->unitSpawner;
}

}  // namespace

void UnitMorale::AddLivingUnit(Unit& unit) {
  if (UnitSpawner* spawner = SpawnerOf(unit.playerIndex)) ++spawner->unitsSpawned;
  std::vector<Unit*>* units = LivingUnitsOf(unit.playerIndex);
  if (units && std::find(units->begin(), units->end(), &unit) == units->end()) units->push_back(&unit);
}

void UnitMorale::RemoveLivingUnit(Unit& unit) {
  std::vector<Unit*>* units = LivingUnitsOf(unit.playerIndex);
  if (!units) return;
  // Only field units are on the list (castle defenders die through here too, never spawned).
  // Erased in place, not swapped with the last: the dragons walk these lists in spawn order.
  auto it = std::find(units->begin(), units->end(), &unit);
  if (it == units->end()) return;
  units->erase(it);
  if (UnitSpawner* spawner = SpawnerOf(unit.playerIndex)) ++spawner->unitsDied;
}

void UnitMorale::UpdateMorale(int32_t playerIndex, float amount) {
  if (MoraleManager* morale = MoraleManager::instance) morale->UpdateMorale(playerIndex, amount);
}

bool UnitMorale::CheckMorale(int32_t playerIndex) {
  MoraleManager* morale = MoraleManager::instance;
  return morale && morale->CheckMorale(playerIndex);
}
