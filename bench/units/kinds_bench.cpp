// The unit kinds' own work: the frame in which a dead giant's body lands and crushes the
// units in front of it, with 0 to 64 of them standing in the box.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "match/card.h"
#include "match/morale_manager.h"
#include "platform/core/log.h"
#include "tests/units/units_world.h"
#include "units/giant.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

namespace {

void BM_GiantFallCrushFrame(benchmark::State& state) {
  engine::LogCapture quiet;  // the grunt pools grow past their authored size
  UnitsWorld units;
  units.Start();
  const Card* giantCard = units.CardOf(Card::CardId::Card_Giant);
  const Card* gruntCard = units.CardOf(Card::CardId::Card_Grunt);
  const int crowd = static_cast<int>(state.range(0));
  std::vector<Unit*> crushed;
  std::vector<engine::Vec3> spots;
  for (int i = 0; i < crowd; ++i) {
    // Eight spots too far apart to touch; units sharing a spot exactly are not pushed apart.
    const engine::Vec3 at{-4.5f + 0.55f * static_cast<float>(i % 4), 0, (i / 4) % 2 ? 0.3f : -0.3f};
    Unit* grunt = units.Spawner(i % 2).SpawnSingleUnit(gruntCard, at);
    crushed.push_back(grunt);
    spots.push_back(at);
  }
  // Frames from the death to the last one before the body lands.
  const int before = static_cast<int>(std::floor(Giant::kCrushDelay / TestWorld::kFrameTime)) - 1;
  // Every giant's death drains its side's morale; refilled, so the match never ends (and time
  // never stops) under the benchmark.
  MoraleManager& morale = *MoraleManager::instance;
  const float fullMorale = morale.playerMorale[0];
  int hit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Back on their spots (the crowd pushes itself apart), never dying of it, standing still.
    for (size_t i = 0; i < crushed.size(); ++i) {
      Unit* u = crushed[i];
      u->health = 1000;
      u->attackCooldownTimer = 1000;
      u->basePosition = spots[i];
      u->Object().SetPosition(spots[i]);
    }
    morale.playerMorale[0] = fullMorale;
    Unit* giant = units.Spawner(0).SpawnSingleUnit(giantCard, {-5, 0, 0});
    giant->DeathActions(false);
    units.Step(before);
    state.ResumeTiming();
    // The landing frame and the one after, whichever of the two the wait ends in.
    units.Step(2);
    state.PauseTiming();
    hit = 0;
    for (const Unit* u : crushed) hit += u->health < 1000 ? 1 : 0;
    giant->ReturnUnitToPool();
    state.ResumeTiming();
  }
  state.counters["units_in_box"] = crowd;
  state.counters["units_crushed"] = hit;
}
BENCHMARK(BM_GiantFallCrushFrame)->Arg(0)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
