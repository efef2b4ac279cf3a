// Heap allocations of the paths that run all match long, next to their cost: switching a
// pooled unit on and off, and a steady frame. The counters are per operation.
#include <benchmark/benchmark.h>

#include "tests/platform/scene/allocation_counter.h"
#include "tests/platform/scene/busy_world.h"

namespace {
void BM_PooledUnitDespawnSpawn(benchmark::State& state) {
  busy_world::World w(200);
  engine::SceneObject* unit = w.units[7];
  for (int i = 0; i < 4; ++i) w.Frame();
  allocation_counter::Window window;
  for (auto _ : state) {
    unit->SetActive(false);
    unit->SetActive(true);
  }
  state.counters["allocs_per_switch"] =
      static_cast<double>(window.Count()) / (2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PooledUnitDespawnSpawn);

void BM_SteadyFrame(benchmark::State& state) {
  busy_world::World w(static_cast<int>(state.range(0)));
  for (int i = 0; i < 8; ++i) w.Frame();
  allocation_counter::Window window;
  for (auto _ : state) w.Frame();
  state.counters["allocs_per_frame"] = static_cast<double>(window.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SteadyFrame)->Arg(200)->Unit(benchmark::kMicrosecond);
}  // namespace
