// Pooled units are switched on and off all match long and every frame runs the same
// phases: neither may touch the heap once the world is warm.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "busy_world.h"

TEST(Allocations, SpawningAndDespawningAPooledUnitAllocatesNothing) {
  busy_world::World w(20);
  engine::SceneObject* unit = w.units[3];
  for (int i = 0; i < 4; ++i) w.Frame();
  unit->SetActive(false);  // the first round may size the lists it touches
  unit->SetActive(true);
  w.Frame();

  allocation_counter::Window despawn;
  unit->SetActive(false);
  const uint64_t despawnCount = despawn.Count();
  allocation_counter::Window spawn;
  unit->SetActive(true);
  const uint64_t spawnCount = spawn.Count();
  EXPECT_EQ(despawnCount, 0u);
  EXPECT_EQ(spawnCount, 0u);
  auto* health = unit->GetBehaviour<busy_world::Health>();
  EXPECT_EQ(health->enables, 3);  // the switches did run the hooks
  EXPECT_EQ(health->disables, 2);
}

TEST(Allocations, ASteadyFrameAllocatesNothing) {
  busy_world::World w(50);
  for (int i = 0; i < 9; ++i) w.Frame();
  allocation_counter::Window frames;
  for (int i = 0; i < 20; ++i) w.Frame();
  EXPECT_EQ(frames.Count(), 0u) << "over 20 frames";
  EXPECT_EQ(engine::Input::TouchCount(), 2);  // the input did arrive
  EXPECT_EQ(w.world.Routines().RunningCount(), 30u);
}
