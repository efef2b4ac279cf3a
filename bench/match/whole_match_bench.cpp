// What a match costs: a whole computer-against-computer match with both sides on the
// campaign's last hand, as `siegeline-sim --match --side0 computer --mission 36 --mission0 36`
// plays it, and a crowded frame of 500 walking units under 300 arrows. Figures are of one
// core (this thread's CPU time), so a busy machine shows in the spread, not in the level.
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <vector>

#include "app/sim/match_run.h"
#include "ballistics/projectile.h"
#include "hud/card_ui.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "ballistics/trajectory_tools.h"
#include "match/content_loader.h"
#include "menus/match_start.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "tests/ballistics/ballistics_world.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The campaign's last mission, 0-based as the campaign stores it.
constexpr int kLastMission = 35;

SimOptions LastHandAgainstLastHand(uint64_t seed) {
  SimOptions options;
  options.match = true;
  options.seed = seed;
  options.start.kind = MatchStart::Kind::Mission;
  options.start.mission = kLastMission;
  options.side0 = SimOptions::Side0::Computer;
  options.mission0 = kLastMission;
  return options;
}

// Plays `options` once per iteration and reports what the matches cost, per live unit, per
// simulated second and per frame (the frame's phases as the world measures them).
void MeasureMatches(benchmark::State& state, const SimOptions& options,
                    const std::function<void(int64_t, uint64_t)>& onHash = {}) {
  engine::LogCapture quiet;  // pools grow past their authored sizes
  ContentLoader::Shared();
  double cpu = 0, simulated = 0, unitSeconds = 0, frames = 0;
  PhaseTotals phases;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    const MatchRun run = RunMatch(options, onHash);
    cpu += ThreadCpuSeconds() - start;
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      return;
    }
    simulated += run.simulatedSeconds;
    unitSeconds += run.liveUnitSeconds;
    frames += static_cast<double>(run.frames);
    phases.sum.total += run.phases.sum.total;
    phases.sum.fixed += run.phases.sum.fixed;
    phases.sum.update += run.phases.sum.update;
    phases.sum.late += run.phases.sum.late;
    phases.sum.render += run.phases.sum.render;
  }
  // The load's frames are in the CPU time too, as they are in the sim's report.
  state.counters["us_per_unit_second"] = unitSeconds > 0 ? cpu * 1e6 / unitSeconds : 0;
  state.counters["realtime_factor"] = cpu > 0 ? simulated / cpu : 0;
  state.counters["mean_live_units"] = simulated > 0 ? unitSeconds / simulated : 0;
  state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
  state.counters["frame_us"] = phases.sum.total / frames;
  state.counters["fixed_us"] = phases.sum.fixed / frames;
  state.counters["update_us"] = phases.sum.update / frames;
  state.counters["late_us"] = phases.sum.late / frames;
  state.counters["render_us"] = phases.sum.render / frames;
}

void BM_WholeMatchLastHandAgainstLastHand(benchmark::State& state) {
  MeasureMatches(state, LastHandAgainstLastHand(static_cast<uint64_t>(state.range(0))));
}
BENCHMARK(BM_WholeMatchLastHandAgainstLastHand)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same match with both hands spent from the first frame: no squad ever comes out, so
// what a frame costs here (castles, defenders and their volleys, the interface, the computer
// players' decisions) is the part of every frame that does not grow with the units.
void BM_MatchFrameWithoutUnits(benchmark::State& state) {
  SimOptions options = LastHandAgainstLastHand(1);
  options.maxSeconds = 60;
  options.hashEvery = 1;  // the callback that spends the hands runs with the frame's hash
  MeasureMatches(state, options, [](int64_t, uint64_t) {
    if (!GameManager::instance) return;
    for (Player* side : GameManager::instance->players) {
      if (!side || !side->cardUI) continue;
      CardUI& hand = *side->cardUI;
      for (size_t i = 0; i < hand.reserves.size(); ++i) {
        hand.reserves[i] = 0;
        hand.unitReady[i] = false;
        hand.cardCooldowns[i] = 0;
      }
    }
  });
}
BENCHMARK(BM_MatchFrameWithoutUnits)->Iterations(2)->Unit(benchmark::kMillisecond);

constexpr int kUnits = 500;
constexpr int kProjectiles = 300;
constexpr float kVelocity = 9;

engine::Vec3 LaunchVelocity(int side, int i) {
  const engine::Vec3 from{side ? 9.0f : -9.0f, 2, 0};
  const engine::Vec3 to{side ? -4.0f + static_cast<float>(i % 8) : 4.0f - static_cast<float>(i % 8), 0,
                        -3.0f + static_cast<float>(i % 7)};
  return TrajectoryTools::CalculateShootingDirection(from, to, kVelocity, i % 3 != 0) * kVelocity;
}

// Simulation and physics of one frame, the headless render left out: the frame's phases
// without the render phase.
void BM_FrameWith500UnitsAnd300Projectiles(benchmark::State& state) {
  engine::LogCapture quiet;  // the grunt and arrow pools grow past their authored sizes
  BallisticsWorld world;
  const Card* grunt = world.CardOf(Card::CardId::Card_Grunt);
  std::vector<Unit*> field;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < kUnits / 2; ++i) {
      const float across = -3.0f + 6.0f * static_cast<float>(i % 10) / 9.0f;
      const float along = static_cast<float>(i / 10) * 0.4f;
      Unit* u = world.Spawner(side).SpawnSingleUnit(grunt, {side ? 10 - along : -10 + along, 0, across});
      if (u) field.push_back(u);
    }
  const ProjectileData data = FixedData(ProjectileId::CastleArrow, 1, 1);
  // Arrow i flies from its side's castle; a landed one is launched again the same way.
  std::vector<Projectile*> flying(kProjectiles, nullptr);
  auto launch = [&](int i) {
    const int side = i % 2;
    const engine::Vec3 from{side ? 9.0f : -9.0f, 2, 0};
    Projectile*& p = flying[static_cast<size_t>(i)];
    if (!p) {
      p = &world.Launch(ProjectileId::CastleArrow, side, from, LaunchVelocity(side, i), data);
      return;
    }
    p->Object().SetPosition(from);
    p->InitializeProjectile(side, LaunchVelocity(side, i), &data, false);
  };
  for (int i = 0; i < kProjectiles; ++i) launch(i);
  world.Step();
  int frames = 0;
  double simulation = 0, physics = 0, render = 0;
  for (auto _ : state) {
    world.Step();
    const engine::FrameProfile& phases = world.World().Profile();
    simulation += phases.total - phases.render;
    physics += phases.fixed;
    render += phases.render;
    state.PauseTiming();
    for (int i = 0; i < kProjectiles; ++i)
      if (flying[static_cast<size_t>(i)]->alreadyCollided) launch(i);
    for (Unit* u : field) u->health = 1e6f;
    // Back to the start before anyone reaches a castle: the frame measured is a marching one.
    if (++frames % 300 == 0)
      for (Unit* u : field) u->basePosition.x -= u->movementDirection.x * 5.0f;
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sim_and_physics_us"] = simulation / n;
  state.counters["physics_us"] = physics / n;
  state.counters["render_us"] = render / n;
  state.counters["units"] = static_cast<double>(field.size());
  state.counters["projectiles"] = kProjectiles;
}
BENCHMARK(BM_FrameWith500UnitsAnd300Projectiles)->Unit(benchmark::kMicrosecond);

}  // namespace
