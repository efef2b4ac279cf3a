// A match under the scripted drivers, drawn by the GL renderer offscreen: squads in the lanes,
// a volley on its arcs, defenders on their floors. Needs a display (./test runs under Xvfb).
#include <gtest/gtest.h>

#include "app/sim/sim_drivers.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "scenes/battlefield_names.h"
#include "tests/support/offscreen_game.h"
#include "units/object_pooler.h"

using namespace engine;

namespace {

// Copies of a pool that are out of the pool: flying, or stuck in a body.
int OutOfPool(const std::vector<SceneObject*>& copies) {
  int n = 0;
  for (const SceneObject* copy : copies) n += copy->ActiveInHierarchy() ? 1 : 0;
  return n;
}

int ProjectilesOut() {
  int n = 0;
  for (const ObjectPoolItem& pool : ObjectPooler::instance->pooledProjectiles) n += OutOfPool(pool.pooledObjects);
  return n;
}

int UnitsOut() {
  int n = 0;
  for (const ObjectPoolUnit& pool : ObjectPooler::instance->pooledUnits) n += OutOfPool(pool.pooledObjects);
  return n;
}

}  // namespace

TEST(VolleyScreenshot, SquadsMarchAndAVolleyIsInTheAir) {
  OffscreenGame game("volley_screenshot");
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  ASSERT_NE(ObjectPooler::instance, nullptr);
  SimDrivers drivers(true, true);
  constexpr double kFrame = 1.0 / 60.0;
  double seconds = 0;
  int mostInTheAir = 0;
  // Until the first volleys are out over squads that have left their castles.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    drivers.BeforeFrame(seconds);
    game.Frames(1);
    seconds += kFrame;
    mostInTheAir = std::max(mostInTheAir, ProjectilesOut());
    if (seconds > 6 && ProjectilesOut() >= 10 && UnitsOut() >= 6) break;
  }
  EXPECT_GE(ProjectilesOut(), 10) << "most at once: " << mostInTheAir;
  EXPECT_GE(UnitsOut(), 6);
  // Beside the test binary: the temporary folder may be shared with other builds.
  ASSERT_TRUE(game.Capture("siegeline_volley.png"));
}
