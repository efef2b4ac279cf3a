// Field units: what a spawn and a return to the pool cost (allocations: the target is 0), and a
// headless match frame with 200 units walking their lanes, or fighting.
#include <benchmark/benchmark.h>

#include <vector>

#include "match/card.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "tests/platform/scene/allocation_counter.h"
#include "tests/units/units_world.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

void BM_PooledUnitSpawnAndReturn(benchmark::State& state) {
  UnitsWorld units;
  units.Start();
  const Card* card = units.CardOf(Card::CardId::Card_Grunt);
  UnitSpawner& spawner = units.Spawner(0);
  // Warm: the first spawn of a copy fits its pose tracks and material once.
  spawner.SpawnSingleUnit(card, {-5, 0, 0})->ReturnUnitToPool();
  allocation_counter::Window window;
  for (auto _ : state) {
    Unit* unit = spawner.SpawnSingleUnit(card, {-5, 0, 0});
    unit->ReturnUnitToPool();
    benchmark::DoNotOptimize(unit);
  }
  state.counters["allocs_per_spawn_and_return"] =
      static_cast<double>(window.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PooledUnitSpawnAndReturn);

// Two mirrored blocks of 100 grunts, ten rows of ten: the first row of each side `first`
// from the middle, the others `gap` apart, going back toward the own castle or, `inward`, in
// toward the middle.
std::vector<Unit*> GruntBlocks(UnitsWorld& units, float first, bool inward, float gap) {
  const Card* card = units.CardOf(Card::CardId::Card_Grunt);
  std::vector<Unit*> field;
  for (int side = 0; side < 2; ++side) {
    UnitSpawner& spawner = units.Spawner(side);
    for (int i = 0; i < 100; ++i) {
      const float across = -3.0f + 6.0f * static_cast<float>(i % 10) / 9.0f;
      const float row = static_cast<float>(i / 10) * gap;
      const float along = inward ? first - row : first + row;
      field.push_back(spawner.SpawnSingleUnit(card, {side ? along : -along, 0, across}));
    }
  }
  return field;
}

void BM_FrameWith200WalkingUnits(benchmark::State& state) {
  engine::LogCapture quiet;  // the grunt pools grow past their authored size
  UnitsWorld units;
  units.Start();
  std::vector<Unit*> field = GruntBlocks(units, 10, true, 1.2f);
  units.Step();
  int frames = 0;
  for (auto _ : state) {
    units.Step();
    // Back to the start before anyone reaches a castle: the frame measured is a marching one.
    if (++frames % 600 == 0)
      for (Unit* u : field) u->basePosition.x -= u->movementDirection.x * 9.5f;
  }
  state.counters["units"] = static_cast<double>(field.size());
}
BENCHMARK(BM_FrameWith200WalkingUnits)->Unit(benchmark::kMicrosecond);

// Two blocks of 100 grunts that meet at the middle and stay locked in melee: nobody can die
// (their health is out of reach), so every measured frame has the same crowd searching,
// striking, being struck and pushing.
void BM_FrameWith200FightingUnits(benchmark::State& state) {
  engine::LogCapture quiet;
  UnitsWorld units;
  units.Start();
  std::vector<Unit*> field = GruntBlocks(units, 0.6f, false, 0.7f);
  for (Unit* unit : field) unit->health = unit->maxHealth = 1e9f;
  units.StepSeconds(5);  // the blocks close up and the fight settles
  for (auto _ : state) units.Step();
  int fighting = 0;
  for (const Unit* u : field) fighting += u->status == Unit::Status::Attacking ? 1 : 0;
  state.counters["units"] = static_cast<double>(field.size());
  state.counters["attacking_at_end"] = fighting;
}
BENCHMARK(BM_FrameWith200FightingUnits)->Unit(benchmark::kMicrosecond);

}  // namespace
