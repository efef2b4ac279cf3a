// A match in full swing — squads spawning on both sides, volleys in the air, impacts, deaths,
// units going back to their pools — touches the heap no more once the pools have filled.
// SIEGELINE_ALLOC_TRACE=1 prints a stack for each allocation the counted stretch makes.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/sim/sim_drivers.h"
#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/scene/time.h"
#include "tests/platform/scene/allocation_counter.h"
#include "tests/units/units_world.h"
#include "hud/card_ui.h"
#include "units/unit.h"
#include "units/object_pooler.h"
#include "units/unit_spawner.h"
#include "platform/scene/scene_object.h"

namespace {

int g_seen = 0;

// Every allocation of a quiet stretch, one in 50 of a busy one.
void PrintStack(std::size_t size) {
  const int seen = g_seen++;
  if (seen % (seen >= 200 ? 50 : 1) != 0) return;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  std::fprintf(stderr, "--- allocation of %zu bytes\n", size);
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

// A pool grows when it runs dry, by design, and this match keeps more on the field than a real
// one, for longer: arrows lie where they fell for 20 s and the fallen for a while, so the pools
// keep reaching new highs. Before the count each pool gets as many spare copies again as it
// holds, so the stretch measures play, not growth.
void GiveEveryPoolSpareCopies() {
  ObjectPooler& pooler = *ObjectPooler::instance;
  std::vector<engine::SceneObject*> taken;
  const auto spare = [&](ObjectPooler::Type type, int32_t kind, size_t held) {
    taken.clear();
    for (size_t i = 0; i < held; ++i)
      if (engine::SceneObject* copy = pooler.GetPooledObject(type, kind)) {
        copy->SetActive(true);  // taken out, so the next ask finds none free and grows
        taken.push_back(copy);
      }
    for (engine::SceneObject* copy : taken) copy->SetActive(false);
  };
  for (int32_t k = 0; k < kProjectileIdCount; ++k)
    spare(ObjectPooler::Type::Projectile, k, pooler.pooledProjectiles[k].pooledObjects.size());
  for (int32_t k = 0; k < kUnitIdCount; ++k)
    spare(ObjectPooler::Type::Unit, k, pooler.pooledUnits[k].pooledObjects.size());
}

struct Tallies {
  int spawned = 0, died = 0, fired = 0;
};

Tallies Now() {
  Tallies t;
  for (const Player* side : GameManager::instance->players) {
    t.fired += side->projectilesFired;
    t.spawned += side->unitSpawner->unitsSpawned;
    t.died += side->unitSpawner->unitsDied;
  }
  return t;
}

class BusyMatch {
 public:
  BusyMatch() {
    world_.Start();
    start_ = engine::Time::TimeSinceStart();
  }
  void Play(double seconds) {
    const double until = engine::Time::TimeSinceStart() - start_ + seconds;
    while (engine::Time::TimeSinceStart() - start_ < until) {
      // A match that never ends: both castles stand, neither side loses heart, both hands keep
      // their squads.
      MoraleManager& morale = *MoraleManager::instance;
      morale.playerMorale = morale.playerMaxMorale;
      for (Player* side : GameManager::instance->players) {
        side->health = side->maxHealth;
        for (int32_t& reserve : side->cardUI->reserves) reserve = std::max(reserve, 2);
      }
      FellUnitsAtTheGates();
      drivers_.BeforeFrame(engine::Time::TimeSinceStart() - start_);
      world_.Step();
    }
  }

 private:
  // Squads that reach a gate fall there (through the real death), and so do a side's oldest
  // units beyond kCrowd, so the field holds a steady number of units instead of piling up
  // before castles that cannot fall (and with them the arrows lying on the field, the contact
  // pairs and the routines, whose stores would keep growing to the new high).
  static void FellUnitsAtTheGates() {
    const auto& sides = GameManager::instance->players;
    std::array<Unit*, 512> doomed{};
    size_t count = 0;
    MoraleManager& morale = *MoraleManager::instance;
    for (int s = 0; s < 2; ++s) {
      const float gate = sides[1 - s]->Object().Position().x;
      const std::vector<Unit*>& units = s == 0 ? morale.p1Units : morale.p2Units;
      size_t living = 0;
      for (const Unit* unit : units) living += unit->status != UnitStatus::Dead ? 1 : 0;
      size_t excess = living > kCrowd ? living - kCrowd : 0;
      for (Unit* unit : units) {
        if (unit->status == UnitStatus::Dead || count >= doomed.size()) continue;
        const bool atGate = std::fabs(unit->Object().Position().x - gate) < kGate;
        if (atGate || excess > 0) {
          if (!atGate) --excess;
          doomed[count++] = unit;
        }
      }
    }
    for (size_t i = 0; i < count; ++i) doomed[i]->TakeDamage(1e6f, false, false);
  }
  static constexpr float kGate = 6;
  static constexpr size_t kCrowd = 40;

  UnitsWorld world_;
  SimDrivers drivers_{true, true};
  double start_ = 0;
};

TEST(BusyMatch, SpawningFiringImpactsAndDeathsStayUnderTheAllocationCeilingOnceThePoolsHaveFilled) {
  engine::LogCapture log;  // the pools may grow during the warm-up; that is allowed to log
  BusyMatch match;
  // Long enough for the field to hold as many units as it ever will and every pool to have
  // grown to that.
  match.Play(90);
  ASSERT_NE(GameManager::instance, nullptr);
  GiveEveryPoolSpareCopies();
  match.Play(5);

  const Tallies before = Now();

  const bool trace = std::getenv("SIEGELINE_ALLOC_TRACE") != nullptr;
  if (trace) {
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder before counting
    allocation_counter::SetHook(PrintStack);
  }
  allocation_counter::Window window;
  match.Play(20);
  const uint64_t allocations = window.Count();
  allocation_counter::SetHook(nullptr);

  const Tallies after = Now();
  // The stretch was a busy one.
  EXPECT_GE(after.spawned - before.spawned, 4);
  EXPECT_GE(after.died - before.died, 4);
  EXPECT_GE(after.fired - before.fired, 20);
  // What is left (about 11 a second) is growth, not churn: stores that reach a new high (the
  // contact pairs of a denser crowd, a unit's list of stuck projectiles and its attach point's
  // children, the routine store) and the headless sound backend's record of clip names, which
  // a real device does not keep. A per-frame allocation (a frame is 1/60 s here; a renderer
  // bucket rebuilt each frame made 15,000 a second) breaks the ceiling at once.
  const double perSecond = static_cast<double>(allocations) / 20;
  std::printf("%llu allocations over 20 s of play: %.1f a second\n", static_cast<unsigned long long>(allocations),
              perSecond);
  EXPECT_LT(perSecond, 25) << allocations << " over 20 s of play; SIEGELINE_ALLOC_TRACE=1 shows where";
}

}  // namespace
