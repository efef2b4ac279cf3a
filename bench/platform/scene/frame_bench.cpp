// Engine overhead of a frame: scheduling hooks and routines, not the work inside them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/scene/routine.h"
#include "platform/scene/transform_watch.h"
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

void BM_WalkingUnits(benchmark::State& state) {
  // A match's walking units, frame by frame: each root walks (a translation), its model's
  // animator poses six parts (a body, a head and two arms on it, two legs), and the physics
  // reads the moved colliders (the root's, and an arrow stuck in each head) from its watch.
  engine::World world;
  engine::TransformWatch watch(world);
  struct Unit {
    engine::SceneObject* root;
    std::vector<engine::SceneObject*> parts;
  };
  std::vector<Unit> units;
  for (int i = 0; i < 500; ++i) {
    Unit u{world.CreateObject("unit"), {}};
    engine::SceneObject* model = world.CreateObject("model", u.root);
    engine::SceneObject* body = world.CreateObject("body", model);
    u.parts = {body, world.CreateObject("head", body), world.CreateObject("armL", body),
               world.CreateObject("armR", body), world.CreateObject("legL", model), world.CreateObject("legR", model)};
    watch.Watch(*u.root);
    watch.Watch(*world.CreateObject("arrow", u.parts[1]));
    units.push_back(u);
  }
  // A second of a walk cycle, made once: the animator keeps its parts' rotations too.
  std::vector<engine::Quat> cycle;
  for (int f = 0; f < 60; ++f) cycle.push_back(engine::Quat::Euler(std::sin(float(f) * 0.1f) * 30, 0, 0).Normalized());
  std::vector<engine::SceneObject*> moved;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t i = 0; i < units.size(); ++i) {
      Unit& u = units[i];
      u.root->SetPosition({float(frame) * 0.02f + float(i), 0, float(i % 7)});
      for (size_t p = 0; p < u.parts.size(); ++p)
        u.parts[p]->SetLocalPoseNormalized({0, 0.5f * float(p), 0}, cycle[(frame + p * 7) % cycle.size()],
                                           engine::Vec3::One());
    }
    watch.Take(moved);
    for (engine::SceneObject* o : moved) {
      benchmark::DoNotOptimize(o->TransformVersion());
      benchmark::DoNotOptimize(o->TransformPoint({0, 0.5f, 0}));
      benchmark::DoNotOptimize(o->Rotation());
      benchmark::DoNotOptimize(o->LossyScale());
    }
  }
}
BENCHMARK(BM_WalkingUnits)->Unit(benchmark::kMicrosecond);
}  // namespace
