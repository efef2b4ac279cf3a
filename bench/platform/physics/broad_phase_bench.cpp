// How the broad phase copes with the two ways a level load goes wrong: colliders enabled
// where their objects were created (one shared point) and placed afterwards, and a pile of
// overlapping colliders unloaded one by one.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {
namespace {

struct Field {
  World world;
  PhysicsWorld physics{world};
  std::vector<SceneObject*> objects;
};

// Positions over the game's 60 x 8 field, the same for every run of one size.
std::vector<Vec3> ScatteredSpots(int n) {
  RandomStateGuard guard;
  Random::InitState(77);
  std::vector<Vec3> spots;
  for (int i = 0; i < n; ++i) {
    float x = Random::Range(-30.f, 30.f);
    float y = Random::Range(0.f, 6.f);
    float z = Random::Range(-4.f, 4.f);
    spots.push_back({x, y, z});
  }
  return spots;
}

void AddTrigger(Field& f, SceneObject* o) {
  o->AddBehaviour<SphereCollider>(0.3f)->SetTrigger(true);
  f.objects.push_back(o);
}

// (a) Spawned at the origin with the collider on, then placed, then one step.
void BM_EnableAtOneSpotThenMove(benchmark::State& state) {
  std::vector<Vec3> spots = ScatteredSpots(int(state.range(0)));
  for (auto _ : state) {
    auto f = std::make_unique<Field>();
    for (size_t i = 0; i < spots.size(); ++i) AddTrigger(*f, f->world.CreateObject("Unit"));
    for (size_t i = 0; i < spots.size(); ++i) f->objects[i]->SetPosition(spots[i]);
    f->physics.FixedStep(f->world);
    benchmark::DoNotOptimize(f->physics.LastStepStats().touchingPairs);
    state.PauseTiming();
    state.counters["touching"] = f->physics.LastStepStats().touchingPairs;
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnableAtOneSpotThenMove)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same colliders placed before they are enabled: the cost (a) should come down to.
void BM_PlaceThenEnable(benchmark::State& state) {
  std::vector<Vec3> spots = ScatteredSpots(int(state.range(0)));
  for (auto _ : state) {
    auto f = std::make_unique<Field>();
    for (size_t i = 0; i < spots.size(); ++i) {
      SceneObject* o = f->world.CreateObject("Unit");
      o->SetPosition(spots[i]);
      AddTrigger(*f, o);
    }
    f->physics.FixedStep(f->world);
    benchmark::DoNotOptimize(f->physics.LastStepStats().touchingPairs);
    state.PauseTiming();
    state.counters["touching"] = f->physics.LastStepStats().touchingPairs;
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlaceThenEnable)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// n triggers all touching each other (n^2 / 2 pairs), after one step.
void Pile(Field& f, int n) {
  RandomStateGuard guard;
  Random::InitState(78);
  for (int i = 0; i < n; ++i) {
    SceneObject* o = f.world.CreateObject("Rubble");
    float x = Random::Range(0.f, 0.5f);
    float y = Random::Range(0.f, 0.5f);
    float z = Random::Range(0.f, 0.5f);
    o->SetPosition({x, y, z});
    o->AddBehaviour<SphereCollider>(0.5f)->SetTrigger(true);
    f.objects.push_back(o);
  }
  f.physics.FixedStep(f.world);
}

// (b) A pile of triggers all touching each other (two million pairs at 2,000) destroyed one
// by one.
void BM_UnloadOverlapping(benchmark::State& state) {
  int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<Field>();
    Pile(*f, n);
    state.counters["touching"] = f->physics.LastStepStats().touchingPairs;
    state.ResumeTiming();
    for (SceneObject* o : f->objects) f->world.DestroyImmediate(o);
    benchmark::DoNotOptimize(f->physics.ColliderCount());
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UnloadOverlapping)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One lone collider switched off and on again while a pile of n elsewhere holds its pairs:
// what leaving costs should not depend on the pile.
void BM_LeaveBesideAPile(benchmark::State& state) {
  Field f;
  Pile(f, int(state.range(0)));
  SceneObject* lone = f.world.CreateObject("Lone");
  lone->SetPosition({20, 0, 0});
  Collider* collider = lone->AddBehaviour<SphereCollider>(0.5f);
  collider->SetTrigger(true);
  std::array<Collider*, 4> found{};
  for (auto _ : state) {
    collider->SetEnabled(false);
    collider->SetEnabled(true);
    benchmark::DoNotOptimize(f.physics.OverlapSphere({20, 0, 0}, 0.1f, found, Physics::kAllLayers));
  }
}
BENCHMARK(BM_LeaveBesideAPile)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
