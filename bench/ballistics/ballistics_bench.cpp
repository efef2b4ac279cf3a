// Projectiles in flight: a headless match frame with 300 arrows in the air over both sides'
// units, landing in them and on the ground and launched again as soon as they land.
#include <benchmark/benchmark.h>

#include <vector>

#include "ballistics/projectile.h"
#include "ballistics/trajectory_tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "tests/ballistics/ballistics_world.h"
#include "units/unit.h"

namespace {

constexpr int kProjectiles = 300;
constexpr float kVelocity = 9;

engine::Vec3 LaunchVelocity(int side, int i) {
  const engine::Vec3 from{side ? 9.0f : -9.0f, 2, 0};
  const engine::Vec3 to{side ? -4.0f + (i % 8) : 4.0f - (i % 8), 0, -3.0f + static_cast<float>(i % 7)};
  return TrajectoryTools::CalculateShootingDirection(from, to, kVelocity, i % 3 != 0) * kVelocity;
}

// The 60 giants the arrows fall among, both sides.
std::vector<Unit*> StandTargets(BallisticsWorld& world) {
  std::vector<Unit*> targets;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 30; ++i)
      targets.push_back(&world.StandingUnit(Card::CardId::Card_Giant, side,
                                            {(side ? -1.0f : 1.0f) * static_cast<float>(1 + i % 5), 0,
                                             -3.0f + static_cast<float>(i / 5)}));
  return targets;
}

void BM_FrameWith300ProjectilesInFlight(benchmark::State& state) {
  engine::LogCapture quiet;  // the arrow pools grow past their authored size
  BallisticsWorld world;
  std::vector<Unit*> targets = StandTargets(world);
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  std::vector<Projectile*> flying;
  for (int i = 0; i < kProjectiles; ++i) {
    const int side = i % 2;
    flying.push_back(&world.Launch(ProjectileId::CastleArrow, side, {side ? 9.0f : -9.0f, 2, 0},
                                   LaunchVelocity(side, i), data));
  }
  int relaunched = 0;
  double physics = 0, behaviours = 0, render = 0;
  for (auto _ : state) {
    world.Step();
    state.PauseTiming();
    // The frame's phases: physics is the fixed steps; the projectiles' own update and their
    // trails are the update, routine and late phases.
    const engine::FrameProfile& phases = world.World().Profile();
    physics += phases.fixed;
    behaviours += phases.update + phases.routines + phases.late;
    render += phases.render;
    for (int i = 0; i < kProjectiles; ++i) {
      Projectile& p = *flying[i];
      if (!p.alreadyCollided) continue;
      const int side = i % 2;
      p.Object().SetPosition({side ? 9.0f : -9.0f, 2, 0});
      p.InitializeProjectile(side, LaunchVelocity(side, i), &data, false);
      ++relaunched;
    }
    for (Unit* u : targets) u->health = 1e6f;
    state.ResumeTiming();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["physics_us"] = physics / frames;
  state.counters["update_us"] = behaviours / frames;
  state.counters["render_us"] = render / frames;
  state.counters["projectiles"] = kProjectiles;
  state.counters["landings_per_frame"] =
      static_cast<double>(relaunched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWith300ProjectilesInFlight)->Unit(benchmark::kMicrosecond);

// The arrows' own per-frame work alone: 300 in flight high over an empty field, each one's
// OnUpdate (the turn along its velocity, gravity, the step) and its trail's OnLateUpdate, called
// directly, without the fixed steps, the routines or rendering; relaunched every second.
void BM_FlightAndTrailUpdates(benchmark::State& state) {
  engine::LogCapture quiet;
  BallisticsWorld world;
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  std::vector<Projectile*> flying;
  auto start = [](int i) { return engine::Vec3{static_cast<float>(i % 20) - 10, 60, static_cast<float>(i % 7) - 3}; };
  for (int i = 0; i < kProjectiles; ++i)
    flying.push_back(&world.Launch(ProjectileId::CastleArrow, i % 2, start(i), LaunchVelocity(i % 2, i), data));
  world.Step();
  std::vector<engine::TrailRenderer*> trails;
  for (Projectile* p : flying)
    if (p->trailRenderer) trails.push_back(p->trailRenderer);
  int frame = 0;
  for (auto _ : state) {
    for (Projectile* p : flying) p->OnUpdate();
    for (engine::TrailRenderer* t : trails) t->OnLateUpdate();
    if (++frame % 60 == 0) {
      state.PauseTiming();
      for (int i = 0; i < kProjectiles; ++i) {
        flying[i]->Object().SetPosition(start(i));
        flying[i]->InitializeProjectile(i % 2, LaunchVelocity(i % 2, i), &data, false);
      }
      state.ResumeTiming();
    }
  }
  state.counters["trails"] = static_cast<double>(trails.size());
}
BENCHMARK(BM_FlightAndTrailUpdates)->Unit(benchmark::kMicrosecond);

// Rocks in flight with their shadows: 40 of them high over the field, each one's OnUpdate (the
// flight's step, then its shadow cast down by a ray, placed and turned flat by SetUp), called
// directly; relaunched every second.
void BM_RockFlightAndShadowUpdates(benchmark::State& state) {
  engine::LogCapture quiet;
  BallisticsWorld world;
  ProjectileData data = FixedData(ProjectileId::CastleRock, 1, 1);
  data.hasShadow = true;
  constexpr int kRocks = 40;
  std::vector<Projectile*> flying;
  auto start = [](int i) { return engine::Vec3{static_cast<float>(i % 20) - 10, 30, static_cast<float>(i % 7) - 3}; };
  for (int i = 0; i < kRocks; ++i)
    flying.push_back(&world.Launch(ProjectileId::CastleRock, i % 2, start(i), LaunchVelocity(i % 2, i), data));
  world.Step();
  int frame = 0;
  for (auto _ : state) {
    for (Projectile* p : flying) p->OnUpdate();
    if (++frame % 60 == 0) {
      state.PauseTiming();
      for (int i = 0; i < kRocks; ++i) {
        flying[i]->Object().SetPosition(start(i));
        flying[i]->InitializeProjectile(i % 2, LaunchVelocity(i % 2, i), &data, false);
      }
      state.ResumeTiming();
    }
  }
  state.counters["shadows"] = static_cast<double>(kRocks);
}
BENCHMARK(BM_RockFlightAndShadowUpdates)->Unit(benchmark::kMicrosecond);

// The same frame without the arrows: what the targets, the castles and the frame loop cost on
// their own, so the difference of the two update figures is the projectiles' own update.
void BM_FrameWithTheTargetsAlone(benchmark::State& state) {
  BallisticsWorld world;
  std::vector<Unit*> targets = StandTargets(world);
  double physics = 0, behaviours = 0, render = 0;
  for (auto _ : state) {
    world.Step();
    const engine::FrameProfile& phases = world.World().Profile();
    physics += phases.fixed;
    behaviours += phases.update + phases.routines + phases.late;
    render += phases.render;
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["physics_us"] = physics / frames;
  state.counters["update_us"] = behaviours / frames;
  state.counters["render_us"] = render / frames;
}
BENCHMARK(BM_FrameWithTheTargetsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
