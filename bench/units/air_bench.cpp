// The flyers and the shield: a headless match frame with a dragon of each side weaving and
// duelling, and one arrow's deflection off a raised shield.
#include <benchmark/benchmark.h>

#include "ballistics/projectile.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"
#include "tests/units/air_world.h"
#include "units/dragon.h"
#include "units/mage.h"

namespace {

void BM_FrameWithTwoDuellingDragons(benchmark::State& state) {
  UnitsWorld units;
  units.Start();
  Dragon* dragons[2] = {&SpawnDragon(units, 0, {-8, 0, 0}), &SpawnDragon(units, 1, {8, 0, 0})};
  units.Step();
  int frames = 0;
  for (auto _ : state) {
    units.Step();
    // Back over the middle before either reaches a castle.
    if (++frames % 300 == 0)
      for (Dragon* d : dragons) d->basePosition.x = -8 * d->movementDirection.x;
  }
}
BENCHMARK(BM_FrameWithTwoDuellingDragons)->Unit(benchmark::kMicrosecond);

void BM_ShieldDeflection(benchmark::State& state) {
  UnitsWorld units;
  units.Start();
  auto& mage = dynamic_cast<Mage&>(StandingUnit(units, Card::CardId::Card_Mage, 1, {6, 0, 0}));
  mage.castingCooldownTimer = 0.001f;
  units.Step(2);
  units.StepSeconds(1.1f);
  engine::Collider& shield = *mage.deflect.deflectTransform->GetBehaviour<engine::Collider>();
  Projectile& arrow = LaunchArrow(units, 0, {4, 1, 0}, {9, 0, 0});
  for (auto _ : state) {
    // The first deflection of a fresh flight: mirrored and slowed, not ended.
    arrow.deflectCount = 0;
    arrow.currentVelocity = {9, 0, 0};
    arrow.OnContactBegin(shield);
    benchmark::DoNotOptimize(arrow.currentVelocity);
  }
  state.counters["deflections"] = static_cast<double>(arrow.deflectCount);
}
BENCHMARK(BM_ShieldDeflection);

}  // namespace
