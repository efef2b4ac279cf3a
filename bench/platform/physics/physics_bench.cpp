// The battlefield the game builds: units (capsules) and projectiles (small boxes) moving
// every step, defenders and castles standing, spread over 60 x 8 around the centre line, on
// the game's layers with its contact matrix.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/core/random.h"
#include "platform/physics/collision_space.h"

namespace engine {
namespace {

constexpr int kTerrain = 8, kProjectiles = 9, kP1Units = 16, kP1CastleUnits = 17, kP1Castle = 18, kP1Deflect = 19,
              kP2Units = 24, kP2CastleUnits = 25, kP2Castle = 26, kP2Deflect = 27;

void SetGameMatrix(CollisionSpace& space) {
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) space.SetLayerCollision(a, b, false);
  for (int l : {kTerrain, kP1Units, kP1CastleUnits, kP1Castle, kP1Deflect, kP2Units, kP2CastleUnits, kP2Castle,
                kP2Deflect})
    space.SetLayerCollision(kProjectiles, l, true);
  for (int l : {kP1Units, kP2Units, kP2Castle}) space.SetLayerCollision(kP1Units, l, true);
  for (int l : {kP2Units, kP1Castle}) space.SetLayerCollision(kP2Units, l, true);
}

struct Mover {
  ShapeId id;
  Vec3 position, velocity;
};

// `scale` 1 gives 500 units, 300 projectiles, 50 defenders and 2 castles (852 colliders).
struct Battlefield {
  CollisionSpace space;
  std::vector<Mover> units, projectiles;
  int colliders = 0;

  explicit Battlefield(double scale) {
    RandomStateGuard guard;
    Random::InitState(1234);
    SetGameMatrix(space);
    int nUnits = int(std::lround(500 * scale)), nProjectiles = int(std::lround(300 * scale)),
        nDefenders = std::max(2, int(std::lround(50 * scale)));
    for (int side = 0; side < 2; ++side) {
      float x = side == 0 ? -31.f : 31.f;
      space.Add(ShapeSize::Box({2, 4, 5}), {x, 4, 0}, {}, side == 0 ? kP1Castle : kP2Castle, false, nullptr);
    }
    for (int i = 0; i < nDefenders; ++i) {
      float x = (i % 2 == 0 ? -29.5f : 29.5f);
      Vec3 p{x, 1.0f + float(i / 2 % 5) * 1.5f, -4 + float(i / 10) * 2.f};
      space.Add(ShapeSize::Box({0.3f, 0.6f, 0.3f}), p, {}, i % 2 == 0 ? kP1CastleUnits : kP2CastleUnits, true, nullptr);
    }
    for (int i = 0; i < nUnits; ++i) {
      int side = i % 2;
      Vec3 p{Random::Range(-30.f, 30.f), 0.6f, Random::Range(-4.f, 4.f)};
      Vec3 v{side == 0 ? 1.f : -1.f, 0, 0};
      ShapeId id = space.Add(ShapeSize::Capsule(0.3f, 1.2f), p, {}, side == 0 ? kP1Units : kP2Units, true, nullptr);
      units.push_back({id, p, v});
    }
    for (int i = 0; i < nProjectiles; ++i) {
      Vec3 p{Random::Range(-30.f, 30.f), Random::Range(0.2f, 6.f), Random::Range(-4.f, 4.f)};
      Vec3 v{Random::Range(-10.f, 10.f), Random::Range(-3.f, 3.f), Random::Range(-0.5f, 0.5f)};
      ShapeId id = space.Add(ShapeSize::Box({0.3f, 0.03f, 0.03f}), p, {}, kProjectiles, true, nullptr);
      projectiles.push_back({id, p, v});
    }
    colliders = int(space.Count());
  }

  // One fixed step: everything that moves moves, then the contact pairs are found.
  void Step(float dt) {
    for (Mover& m : units) {
      m.position += m.velocity * dt;
      if (m.position.x > 30 || m.position.x < -30) m.velocity.x = -m.velocity.x;
      space.SetPose(m.id, m.position, Quat::Identity());
    }
    for (Mover& m : projectiles) {
      m.velocity.y -= 3.5f * dt;
      m.position += m.velocity * dt;
      if (m.position.y < 0.1f) {  // landed: launched again from the other end of the field
        m.position = {-m.position.x, 6, m.position.z};
        m.velocity.y = 2;
      }
      space.SetPose(m.id, m.position, Quat::LookRotation(m.velocity));
    }
    space.StepContacts();
  }
};

constexpr float kStep = 0.01333f;

void BM_ContactStep(benchmark::State& state) {
  Battlefield field(double(state.range(0)) / 852.0);
  for (int i = 0; i < 30; ++i) field.Step(kStep);  // settle the broad phase
  for (auto _ : state) field.Step(kStep);
  state.counters["colliders"] = field.colliders;
  state.counters["candidates"] = field.space.LastStepStats().candidatePairs;
  state.counters["touching"] = field.space.LastStepStats().touchingPairs;
}
BENCHMARK(BM_ContactStep)->Arg(100)->Arg(300)->Arg(852)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Queries run between steps on the settled field; each iteration is one query at a fresh spot.
Battlefield& QueryField() {
  static Battlefield field(1.0);
  static bool settled = [] {
    for (int i = 0; i < 30; ++i) field.Step(kStep);
    return true;
  }();
  (void)settled;
  return field;
}

std::vector<Vec3> Spots(int n) {
  RandomStateGuard guard;
  Random::InitState(99);
  std::vector<Vec3> spots;
  for (int i = 0; i < n; ++i) spots.push_back({Random::Range(-30.f, 30.f), 0.5f, Random::Range(-4.f, 4.f)});
  return spots;
}

void BM_OverlapBox(benchmark::State& state) {
  Battlefield& field = QueryField();
  auto spots = Spots(1024);
  std::array<ShapeId, 256> buffer{};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    // A unit's target search: a box 4 long, 1 high, 4 deep on the enemy's unit layer.
    found += size_t(field.space.OverlapBox(spots[i++ & 1023], {2, 0.5f, 2}, {}, 1u << kP2Units, buffer));
  }
  state.counters["hits"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_OverlapBox)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere(benchmark::State& state) {
  Battlefield& field = QueryField();
  auto spots = Spots(1024);
  std::array<ShapeId, 256> buffer{};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    // Area damage of a projectile: radius 1.5 on both sides' units and defenders.
    found += size_t(field.space.OverlapSphere(spots[i++ & 1023], 1.5f,
                                              (1u << kP1Units) | (1u << kP2Units) | (1u << kP1CastleUnits) |
                                                  (1u << kP2CastleUnits),
                                              buffer));
  }
  state.counters["hits"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
  Battlefield& field = QueryField();
  auto spots = Spots(1024);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // Aim-guide and shadow rays: slanting down from above the field, 20 units at most.
    Vec3 o = spots[i++ & 1023] + Vec3{0, 6, 0};
    SpaceRayHit hit;
    hits += field.space.Raycast(o, {0.8f, -1, 0}, 20,
                                (1u << kTerrain) | (1u << kP1Castle) | (1u << kP2Castle) | (1u << kP1Units) |
                                    (1u << kP2Units),
                                hit);
  }
  state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

void BM_ShadowRay(benchmark::State& state) {
  Battlefield& field = QueryField();
  auto spots = Spots(1024);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // A flying rock's shadow: straight down onto the castles, from anywhere over the field
    // and over the castles' ends.
    Vec3 s = spots[i++ & 1023];
    Vec3 o{s.x * 1.1f, 9, s.z};
    SpaceRayHit hit;
    hits += field.space.Raycast(o, {0, -1, 0}, 50, (1u << kP1Castle) | (1u << kP2Castle), hit);
  }
  state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_ShadowRay)->Unit(benchmark::kMicrosecond);

void BM_BoxSweep(benchmark::State& state) {
  Battlefield& field = QueryField();
  auto spots = Spots(1024);
  std::array<SpaceSweepHit, 256> buffer{};
  size_t i = 0, found = 0;
  for (auto _ : state) {
    // A castle volley's target search: half extents (0.5, 0.5, 2.5), 10 units along x.
    Vec3 s = spots[i++ & 1023];
    found += size_t(field.space.BoxSweep({s.x * 0.7f, 0, 0}, {0.5f, 0.5f, 2.5f}, {}, {1, 0, 0}, 10, 1u << kP2Units,
                                         buffer));
  }
  state.counters["hits"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_BoxSweep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
