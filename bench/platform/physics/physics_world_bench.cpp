// The same battlefield built from scene objects: what a fixed step of the game costs, from
// moved transforms to the begin and stay callbacks on the units and projectiles.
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

constexpr int kTerrain = 8, kProjectiles = 9, kP1Units = 16, kP1CastleUnits = 17, kP1Castle = 18, kP1Deflect = 19,
              kP2Units = 24, kP2CastleUnits = 25, kP2Castle = 26, kP2Deflect = 27;

class ContactCounter : public Behaviour {
 public:
  void OnContactBegin(Collider&) override { ++begins; }
  void OnContactStay(Collider&) override { ++stays; }
  int begins = 0, stays = 0;
};

struct Mover {
  SceneObject* object;
  Vec3 position, velocity;
};

struct SceneBattlefield {
  World world;
  PhysicsWorld physics{world};
  std::vector<Mover> units, projectiles;
  std::vector<ContactCounter*> counters;

  explicit SceneBattlefield(double scale) {
    RandomStateGuard guard;
    Random::InitState(1234);
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b) physics.SetLayerCollision(a, b, false);
    for (int l : {kTerrain, kP1Units, kP1CastleUnits, kP1Castle, kP1Deflect, kP2Units, kP2CastleUnits, kP2Castle,
                  kP2Deflect})
      physics.SetLayerCollision(kProjectiles, l, true);
    for (int l : {kP1Units, kP2Units, kP2Castle}) physics.SetLayerCollision(kP1Units, l, true);
    for (int l : {kP2Units, kP1Castle}) physics.SetLayerCollision(kP2Units, l, true);

    int nUnits = int(std::lround(500 * scale)), nProjectiles = int(std::lround(300 * scale)),
        nDefenders = std::max(2, int(std::lround(50 * scale)));
    for (int side = 0; side < 2; ++side) {
      SceneObject* castle = world.CreateObject("Castle");
      castle->SetBody(true);
      castle->SetLayer(side == 0 ? kP1Castle : kP2Castle);
      castle->SetPosition({side == 0 ? -31.f : 31.f, 4, 0});
      castle->AddBehaviour<BoxCollider>(Vec3{4, 8, 10});
    }
    for (int i = 0; i < nDefenders; ++i) {
      SceneObject* d = world.CreateObject("Defender");
      d->SetLayer(i % 2 == 0 ? kP1CastleUnits : kP2CastleUnits);
      d->SetPosition({i % 2 == 0 ? -29.5f : 29.5f, 1.0f + float(i / 2 % 5) * 1.5f, -4 + float(i / 10) * 2.f});
      d->AddBehaviour<BoxCollider>(Vec3{0.6f, 1.2f, 0.6f})->SetTrigger(true);
    }
    for (int i = 0; i < nUnits; ++i) {
      int side = i % 2;
      // A unit: the body root carries the behaviour, a child carries the collider.
      SceneObject* unit = world.CreateObject("Unit");
      unit->SetBody(true);
      Vec3 p{Random::Range(-30.f, 30.f), 0, Random::Range(-4.f, 4.f)};
      unit->SetPosition(p);
      SceneObject* hitbox = world.CreateObject("Hitbox", unit);
      hitbox->SetLayer(side == 0 ? kP1Units : kP2Units);
      hitbox->AddBehaviour<CapsuleCollider>(0.3f, 1.2f, CapsuleCollider::YAxis, Vec3{0, 0.6f, 0})->SetTrigger(true);
      counters.push_back(unit->AddBehaviour<ContactCounter>());
      units.push_back({unit, p, {side == 0 ? 1.f : -1.f, 0, 0}});
    }
    for (int i = 0; i < nProjectiles; ++i) {
      SceneObject* arrow = world.CreateObject("Arrow");
      arrow->SetBody(true);
      arrow->SetLayer(kProjectiles);
      Vec3 p{Random::Range(-30.f, 30.f), Random::Range(0.2f, 6.f), Random::Range(-4.f, 4.f)};
      Vec3 v{Random::Range(-10.f, 10.f), Random::Range(-3.f, 3.f), Random::Range(-0.5f, 0.5f)};
      arrow->SetPosition(p);
      arrow->AddBehaviour<BoxCollider>(Vec3{0.06f, 0.06f, 0.6f})->SetTrigger(true);
      counters.push_back(arrow->AddBehaviour<ContactCounter>());
      projectiles.push_back({arrow, p, v});
    }
  }

  void Move(float dt) {
    for (Mover& m : units) MoveUnit(m, dt);
    for (Mover& m : projectiles) MoveProjectile(m, dt);
  }
  static void MoveUnit(Mover& m, float dt) {
    m.position += m.velocity * dt;
    if (m.position.x > 30 || m.position.x < -30) m.velocity.x = -m.velocity.x;
    m.object->SetPosition(m.position);
  }
  static void MoveProjectile(Mover& m, float dt) {
    m.velocity.y -= 3.5f * dt;
    m.position += m.velocity * dt;
    if (m.position.y < 0.1f) {
      m.position = {-m.position.x, 6, m.position.z};
      m.velocity.y = 2;
    }
    m.object->SetPositionAndRotation(m.position, Quat::LookRotation(m.velocity));
  }
};

constexpr float kStep = 0.01333f;

// One fixed step of the game's physics: moved transforms in, contact callbacks out.
void BM_WorldFixedStep(benchmark::State& state) {
  SceneBattlefield field(double(state.range(0)) / 852.0);
  for (int i = 0; i < 30; ++i) {
    field.Move(kStep);
    field.physics.FixedStep(field.world);
  }
  for (auto _ : state) {
    field.Move(kStep);
    field.physics.FixedStep(field.world);
  }
  long stays = 0;
  for (ContactCounter* c : field.counters) stays += c->stays;
  state.counters["colliders"] = double(field.physics.ColliderCount());
  state.counters["touching"] = field.physics.LastStepStats().touchingPairs;
  state.counters["callbacks/step"] = double(stays) / double(state.iterations() + 30);
}
BENCHMARK(BM_WorldFixedStep)->Arg(100)->Arg(300)->Arg(852)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same step as the game meets it: the rest of a frame has run since the last one, so the
// moved objects, the physics' records and the space's entries are no longer in the caches.
// Between steps (untimed) a buffer larger than the caches is read through.
void BM_WorldFixedStepAfterOtherWork(benchmark::State& state) {
  SceneBattlefield field(double(state.range(0)) / 852.0);
  std::vector<uint64_t> otherWork(size_t(32) << 20 >> 3, 1);
  uint64_t sum = 0;
  for (int i = 0; i < 30; ++i) {
    field.Move(kStep);
    field.physics.FixedStep(field.world);
  }
  for (auto _ : state) {
    state.PauseTiming();
    field.Move(kStep);
    for (size_t i = 0; i < otherWork.size(); i += 8) sum += otherWork[i];
    state.ResumeTiming();
    field.physics.FixedStep(field.world);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_WorldFixedStepAfterOtherWork)->Arg(852)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The moves alone, to subtract from the step above.
void BM_WorldMovesOnly(benchmark::State& state) {
  SceneBattlefield field(1.0);
  for (auto _ : state) {
    field.Move(kStep);
    for (Mover& m : field.units) benchmark::DoNotOptimize(m.object->Position());
    for (Mover& m : field.projectiles) benchmark::DoNotOptimize(m.object->Position());
  }
}
BENCHMARK(BM_WorldMovesOnly)->Unit(benchmark::kMicrosecond);

// A unit's target search through the static face, nothing moved since the last query.
void BM_WorldOverlapBox(benchmark::State& state) {
  SceneBattlefield field(1.0);
  field.physics.FixedStep(field.world);
  std::array<Collider*, 256> buffer{};
  size_t i = 0;
  for (auto _ : state) {
    const Mover& m = field.units[i++ % field.units.size()];
    benchmark::DoNotOptimize(
        Physics::OverlapBox(m.position, {2, 0.5f, 2}, buffer, Quat::Identity(), LayerBit(kP2Units)));
  }
}
BENCHMARK(BM_WorldOverlapBox)->Unit(benchmark::kMicrosecond);

// A frame as the game runs it: each unit moves and then searches the other side's units,
// each missile moves and casts its shadow ray down onto the castles, then the fixed step.
// Every query finds moves on layers it does not ask for queued before it.
void BM_WorldFrameOfMovesAndSearches(benchmark::State& state) {
  SceneBattlefield field(1.0);
  field.physics.FixedStep(field.world);
  std::array<Collider*, 256> buffer{};
  const size_t n = std::max(field.units.size(), field.projectiles.size());
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      if (i < field.units.size()) {
        Mover& m = field.units[i];
        SceneBattlefield::MoveUnit(m, kStep);
        const int enemies = m.velocity.x > 0 ? kP2Units : kP1Units;
        benchmark::DoNotOptimize(
            Physics::OverlapBox(m.position, {2, 0.5f, 2}, buffer, Quat::Identity(), LayerBit(enemies)));
      }
      if (i < field.projectiles.size()) {
        Mover& m = field.projectiles[i];
        SceneBattlefield::MoveProjectile(m, kStep);
        RaycastHit hit;
        benchmark::DoNotOptimize(field.physics.Raycast(m.position, {0, -1, 0}, hit, 20, LayerBit(kP1Castle) | LayerBit(kP2Castle)));
      }
    }
    field.physics.FixedStep(field.world);
  }
}
BENCHMARK(BM_WorldFrameOfMovesAndSearches)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
