// A unit's last moments: lethal damage, the death (morale, tallies, hooks) and the return to
// its pool. The spawn that precedes each death is measured on its own to be subtracted.
#include <benchmark/benchmark.h>

#include "match/card.h"
#include "platform/core/log.h"
#include "tests/platform/scene/allocation_counter.h"
#include "tests/units/units_world.h"
#include "units/unit.h"
#include "platform/scene/scene_object.h"
#include "units/object_pooler.h"
#include "units/unit_spawner.h"

namespace {

struct Field {
  UnitsWorld units;
  const Card* card = nullptr;
  UnitSpawner* spawner = nullptr;
  Field() {
    units.Start();
    card = units.CardOf(Card::CardId::Card_Grunt);
    spawner = &units.Spawner(0);
    // Warm: the first spawn and death of a copy size what they touch once.
    Unit* unit = spawner->SpawnSingleUnit(card, {-5, 0, 0});
    unit->TakeDamage(1e6f, false, false);
    unit->ReturnUnitToPool();
  }
};

void BM_SpawnOnly(benchmark::State& state) {
  engine::LogCapture quiet;
  Field field;
  for (auto _ : state) {
    Unit* unit = field.spawner->SpawnSingleUnit(field.card, {-5, 0, 0});
    unit->ReturnUnitToPool();
    benchmark::DoNotOptimize(unit);
  }
}
BENCHMARK(BM_SpawnOnly);

// A grunt throws its weapon as it dies. No frame runs between two deaths here, so the thrown
// copies would never land and come back: each is put back by hand, outside the timing, as its
// landing would, or the pool would grow at every death.
void PutThrownProjectilesBack() {
  for (ObjectPoolItem& pool : ObjectPooler::instance->pooledProjectiles)
    for (engine::SceneObject* copy : pool.pooledObjects)
      if (copy->ActiveSelf()) copy->SetActive(false);
}

void BM_SpawnTakeDamageDeathAndReturn(benchmark::State& state) {
  engine::LogCapture quiet;
  Field field;
  PutThrownProjectilesBack();
  allocation_counter::Window window;
  for (auto _ : state) {
    Unit* unit = field.spawner->SpawnSingleUnit(field.card, {-5, 0, 0});
    unit->TakeDamage(1e6f, false, false);
    unit->ReturnUnitToPool();
    benchmark::DoNotOptimize(unit);
    state.PauseTiming();
    PutThrownProjectilesBack();
    state.ResumeTiming();
  }
  state.counters["allocs_per_death"] =
      static_cast<double>(window.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpawnTakeDamageDeathAndReturn);

}  // namespace
