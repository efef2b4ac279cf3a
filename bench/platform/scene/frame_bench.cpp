// Engine overhead of a frame: scheduling hooks and routines, not the work inside them.
#include <benchmark/benchmark.h>

#include "platform/scene/routine.h"
#include "platform/scene/world.h"
#include "tests/platform/scene/busy_world.h"

namespace {
class Trivial : public engine::Behaviour {
 public:
  void OnUpdate() override { ++ticks; }
  int ticks = 0;
};

class Idle : public engine::Behaviour {};  // no hooks: must cost nothing per frame

void BM_FrameWithObjects(benchmark::State& state) {
  engine::World world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    engine::SceneObject* o = world.CreateObject("unit");
    o->AddBehaviour<Trivial>();
    o->AddBehaviour<Idle>();
    world.CreateObject("part", o);
  }
  world.Step(0.016f);
  for (auto _ : state) world.Step(0.016f);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

using busy_world::Waiter;

void BM_FrameWithRoutines(benchmark::State& state) {
  engine::World world;
  const int n = static_cast<int>(state.range(0));
  std::vector<Waiter*> owners;
  for (int i = 0; i < n / 10; ++i) owners.push_back(world.CreateObject("owner")->AddBehaviour<Waiter>());
  for (int i = 0; i < n; ++i) {
    Waiter* w = owners[static_cast<size_t>(i) % owners.size()];
    switch (i % 3) {
      case 0: w->StartRoutine(w->Frames()); break;
      case 1: w->StartRoutine(w->Seconds(0.05f + 0.001f * static_cast<float>(i % 50))); break;
      default: w->StartRoutine(w->Unscaled(0.2f)); break;
    }
  }
  for (auto _ : state) world.Step(0.016f);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MoveHierarchy(benchmark::State& state) {
  // A unit of 6 parts moved every frame: the transform cache and its versions.
  engine::World world;
  std::vector<engine::SceneObject*> roots;
  for (int i = 0; i < 400; ++i) {
    engine::SceneObject* r = world.CreateObject("unit");
    for (int p = 0; p < 6; ++p) world.CreateObject("part", r);
    roots.push_back(r);
  }
  float x = 0;
  for (auto _ : state) {
    x += 0.01f;
    for (auto* r : roots) {
      r->SetPosition({x, 0, 0});
      for (auto* c : r->Children()) benchmark::DoNotOptimize(c->Position());
    }
  }
}
BENCHMARK(BM_MoveHierarchy)->Unit(benchmark::kMicrosecond);
}  // namespace
