// One castle volley: the 20 archers of floor 0 fire at a ground point among enemy squads, the
// target sweep and prediction, the dealing out over the aim points, the scatter, the pool and
// the launches. The draws are scripted to zero delay so every launch happens inside the call.
#include <benchmark/benchmark.h>

#include <array>
#include <utility>

#include "ballistics/aim_help.h"
#include "hud/floor_selection_ui.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"
#include "tests/units/units_world.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

// Per archer: the pose's wait, the volley's delay, the no-scatter draw (missed), three scatter
// draws, then the arrow's damage: no critical, 12, not doubled.
constexpr std::array<double, 9> kArcherDraws{0, 0, 0.5, 0.3, 0.7, 0.4, 0.9, 12, 0.9};

template <size_t... I>
void ScriptVolleyDraws(std::index_sequence<I...>) {
  engine::Random::Script({kArcherDraws[I % kArcherDraws.size()]...});
}

void BM_TwentyArrowVolley(benchmark::State& state) {
  engine::LogCapture quiet;
  UnitsWorld world;
  world.Start();
  Player& side = world.Side(0);
  // Four squads of five walking toward the castle around the aim point.
  for (int i = 0; i < 20; ++i)
    world.Spawner(1).SpawnSingleUnit(world.CardOf(Card::CardId::Card_Grunt),
                                     {2.0f + static_cast<float>(i % 4), 0, -1.0f + 0.5f * static_cast<float>(i / 4)});
  world.Step();
  AimHelp& aim = *side.aimHelp->GetBehaviour<AimHelp>();
  const auto& pool = world.Pooler().pooledProjectiles[static_cast<int>(ProjectileId::CastleArrow)].pooledObjects;
  int64_t launched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (engine::SceneObject* copy : pool) copy->SetActive(false);
    side.floorUI->RefreshCooldowns();
    side.SelectFloor(0);
    aim.currentAimTargetPoint = {3, 0, 0};
    const int64_t before = side.projectilesFired;
    ScriptVolleyDraws(std::make_index_sequence<20 * kArcherDraws.size()>{});
    state.ResumeTiming();
    side.FireProjectiles({0.7f, 0.7f}, 9);
    state.PauseTiming();
    launched += side.projectilesFired - before;
    engine::Random::ClearScript();
    state.ResumeTiming();
  }
  state.counters["arrows_per_volley"] = static_cast<double>(launched) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TwentyArrowVolley)->Unit(benchmark::kMicrosecond);

}  // namespace
