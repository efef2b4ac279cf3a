// A crowd of walking unit models, each posed by its own animator: a root that drifts, a
// pivot, the model with the animator, a body and a gear part with a mesh-sized child each,
// playing the units' walk (two swings) from scattered start times. Between frames the caches
// can be flushed, as the rest of a match frame does to them: the animator pass then mostly
// waits on its own and its parts' lines.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/render/animator.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

class Drift : public Behaviour {
 public:
  void OnUpdate() override { Object().SetLocalPosition(Object().LocalPosition() + Vec3{0.01f, 0, 0}); }
};

std::shared_ptr<AnimatorController> WalkController() {
  auto c = std::make_shared<AnimatorController>();
  AnimationClip move{0.7f, true, {}};
  move.tracks.push_back(AnimationTrack::Swing("Body", {4, 0, 0}, {0, 0.05f, 0}, 2));
  move.tracks.push_back(AnimationTrack::Swing("Gear", {4, 0, 6}, {0, 0.05f, 0}, 2, 0.1f));
  c->AddState("Move", move);
  AnimationClip strike{0.5f, false, {}};
  strike.tracks.push_back(AnimationTrack::Swing("Gear", {0, 0, -35}, {}, 0.5f));
  c->AddState("Strike", strike);
  return c;
}

void BM_WalkingCrowd(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  const bool flush = state.range(1) != 0;
  World world;
  world.MakeCurrent();
  const auto controller = WalkController();
  for (int i = 0; i < units; ++i) {
    SceneObject* root = world.CreateObject("Unit");
    root->SetPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
    root->AddBehaviour<Drift>();
    SceneObject* pivot = world.CreateObject("Pivot", root);
    SceneObject* model = world.CreateObject("Model", pivot);
    for (const char* part : {"Body", "Gear"}) {
      SceneObject* p = world.CreateObject(part, model);
      p->SetLocalPosition({0, 0.5f, 0});
      world.CreateObject("Mesh", p);
    }
    auto* animator = model->AddBehaviour<Animator>(controller);
    // One in eight strikes and holds its last pose, as fighters between blows do.
    animator->Play(i % 8 == 0 ? "Strike" : "Move", 0, static_cast<float>(i % 97) / 97.0f);
  }
  world.RunFrames(60, 1 / 60.0f);
  std::vector<char> other(16u << 20);
  double updateMicros = 0;
  for (auto _ : state) {
    if (flush) {
      state.PauseTiming();
      for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
      benchmark::DoNotOptimize(other.data());
      state.ResumeTiming();
    }
    world.Step(1 / 60.0f);
    updateMicros += world.Profile().update;
  }
  state.counters["update_us"] = updateMicros / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkingCrowd)->Args({500, 0})->Args({500, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
