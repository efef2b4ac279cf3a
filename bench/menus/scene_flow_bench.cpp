// What a match start costs: building "GameScene", a restart through the loading screen, and
// an idle frame of the match once it runs (headless, nothing touched).
#include <benchmark/benchmark.h>

#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "menus/loading_screen.h"
#include "menus/match_start.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"
#include "tests/support/test_world.h"

namespace {

constexpr int kFrameLimit = 200;

void StepUntilLoaded(TestWorld& t) {
  for (int i = 0; i < kFrameLimit && LoadingScreen::instance && LoadingScreen::instance->IsLoading(); ++i) t.Step();
}

// The game as it starts, then a match.
void StartMatchWorld(TestWorld& t) {
  PermanentDataStorage::Reset();
  t.LoadScene(GVar::InitScene);
  t.Step();
  StepUntilLoaded(t);
  RestartGame(true);
  StepUntilLoaded(t);
}

void BM_BuildGameScene(benchmark::State& state) {
  TestWorld t;
  StartMatchWorld(t);
  for (auto _ : state) {
    // Between frames the load happens at once: the old scene goes and the new one is built.
    t.World().Scenes().LoadScene(GVar::GameScene);
  }
  state.counters["objects"] = static_cast<double>(t.World().ObjectCount());
}
BENCHMARK(BM_BuildGameScene)->Unit(benchmark::kMillisecond);

void BM_RestartThroughLoadingScreen(benchmark::State& state) {
  TestWorld t;
  StartMatchWorld(t);
  int frames = 0;
  for (auto _ : state) {
    RestartGame(true);
    while (LoadingScreen::instance->IsLoading()) {
      t.Step();
      ++frames;
    }
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RestartThroughLoadingScreen)->Unit(benchmark::kMillisecond);

void BM_IdleMatchFrame(benchmark::State& state) {
  TestWorld t;
  StartMatchWorld(t);
  t.Step(60);  // steady state
  for (auto _ : state) t.Step();
}
BENCHMARK(BM_IdleMatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
