// One decision of the computer opponent over a field of enemy squads: the targeting box query,
// the sorting by size and the trebuchet's choice, which fails (its draw is scripted) so the
// field stays as it is from one iteration to the next.
#include <benchmark/benchmark.h>

#include "hud/floor_selection_ui.h"
#include "match/computer_opponent.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "tests/units/units_world.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

void BM_DecisionOverSmallEnemies(benchmark::State& state) {
  engine::LogCapture quiet;
  UnitsWorld world;
  world.Start();
  Player& side = world.Side(1);
  const int64_t units = state.range(0);
  // Standing grunts of side 0 in five lanes between the castles.
  for (int64_t i = 0; i < units; ++i) {
    Unit* grunt = world.Spawner(0).SpawnSingleUnit(
        world.CardOf(Card::CardId::Card_Grunt),
        {-6.0f + 0.25f * static_cast<float>(i / 5), 0, -1.0f + 0.5f * static_cast<float>(i % 5)});
    if (grunt) grunt->currentMovementSpeed = 0;
  }
  world.Step();
  ComputerOpponent computer(side);
  computer.ControlSide();
  side.floorUI->RefreshCooldowns();
  for (auto _ : state) {
    state.PauseTiming();
    side.AIShootCooldowns = {1, 1, -1, 1};
    side.AIShootAtCastleTimer = GVar::AIShootAtCastleTimer;
    engine::Random::Script({0.9});
    state.ResumeTiming();
    computer.AILogicUpdate();
  }
  engine::Random::ClearScript();
  // What the box saw: fewer than placed when the pool ran short.
  state.counters["found"] = static_cast<double>(Tools::rcColliderArrayLength);
}
BENCHMARK(BM_DecisionOverSmallEnemies)->Arg(10)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
