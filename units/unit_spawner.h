// A side's spawn point at its castle: plays a unit card's squad into one of the parallel
// lanes, from the unit pools, all at once inside the castle or row by row in front of it.
#pragma once

#include <cstdint>
#include <vector>

#include "match/card.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

class Unit;

class UnitSpawner : public engine::Behaviour {
 public:
  enum class SpawnMode : int32_t { InsideCastle = 0, OutsideCastle = 1 };
  // Rows of an outside-castle squad come out this far apart.
  static constexpr float kRowInterval = 0.75f;

  int32_t playerIndex = -1;
  // Half the width of the lane band, along the spawner's forward axis.
  float halfPathWidth = 0;
  int32_t laneAmount = 1;
  // Between neighbouring lanes; set at creation.
  float laneWidth = 0;
  SpawnMode spawnMode = SpawnMode::OutsideCastle;
  // The side's field units that went into play and that died this match, for match reports.
  int32_t unitsSpawned = 0;
  int32_t unitsDied = 0;

  void OnCreate() override;

  // laneIndex -1: a random lane. An index outside the lanes lies on their extended line.
  void SpawnUnits(const Card* card, int32_t laneIndex);
  // The unit (and its mount) placed at spawnPosition and started; null when the pool has none.
  Unit* SpawnSingleUnit(const Card* card, engine::Vec3 spawnPosition);
  // Row i, column j at index j + i × columns: (−s·i, 0, z0 + s·j), columns s apart and centred.
  static void PopulateSquadFormation(const Card* card, std::vector<engine::Vec3>& squadMemberOffsets);

 private:
  engine::Routine OutsideCastleRoutine(const Card* card, engine::Vec3 laneOffset);
  // +1, or −1 for the side whose castle is turned: mirrors the squad's offsets.
  float Orientation() const;

  // The squad being placed; kept so that spawning reuses its storage.
  std::vector<engine::Vec3> formation_;
};
