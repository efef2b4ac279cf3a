// 500 units with floating health bars (world-space canvases: a back and a filled image
// each) through the headless renderer, with one camera and with the split screen's two.
// Each frame the units walk and a tenth of the bars take damage (or, the worst case, all of
// them). Reports the draw calls of the bars and the CPU time of the whole frame and of its
// render phase.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"

namespace {
using namespace engine;

struct Field {
  World world;
  EventSystem events{world};
  Renderer renderer;
  std::vector<SceneObject*> units;
  std::vector<Image*> fills;

  Field(int bars, int cameras) {
    Input::Reset();
    Input::SetScreenSize(2340, 1080);
    world.MakeCurrent();
    renderer.Attach(world);
    for (int i = 0; i < cameras; ++i) {
      SceneObject* cam = world.CreateObject("Camera");
      cam->SetPosition({0, 12, i ? 20.0f : -20.0f});
      cam->LookAt({0, 0, 0});
      cam->AddBehaviour<Camera>()->SetRect({cameras == 2 ? i * 0.5f : 0, 0, cameras == 2 ? 0.5f : 1, 1});
    }
    for (int i = 0; i < bars; ++i) {
      SceneObject* unit = world.CreateObject("Unit");
      unit->SetPosition({static_cast<float>(i % 50) - 25, 0, static_cast<float>(i / 50) - 5});
      SceneObject* holder = world.CreateObject("HealthBarHolder", unit);
      holder->AddBehaviour<Canvas>()->SetRenderMode(CanvasRenderMode::WorldSpace);
      holder->SetLocalPosition({0, 2, 0});
      holder->SetLocalScale(Vec3::One() * 0.01f);
      RectTransform::Ensure(*holder)->SetSizeDelta({100, 12});
      SceneObject* back = world.CreateObject("Back", holder);
      RectTransform* rt = RectTransform::Ensure(*back);
      rt->SetAnchors({0, 0}, {1, 1});
      rt->SetSizeDelta({0, 0});
      back->AddBehaviour<Image>()->SetColor({0.1f, 0.1f, 0.1f, 1});
      SceneObject* fill = world.CreateObject("Fill", back);
      rt = RectTransform::Ensure(*fill);
      rt->SetAnchors({0, 0}, {1, 1});
      rt->SetSizeDelta({0, 0});
      Image* image = fill->AddBehaviour<Image>();
      image->SetType(ImageType::Filled);
      image->SetFillMethod(UiFillMethod::Horizontal);
      image->SetColor(i % 2 ? Color::Red() : Color::Blue());
      units.push_back(unit);
      fills.push_back(image);
    }
    world.RunFrames(2, 1.0f / 60);
  }

  // One bar in `every` takes damage each frame, a different share each time.
  void Frame(int64_t tick, int every) {
    for (size_t i = 0; i < units.size(); ++i) {
      Vec3 p = units[i]->Position();
      units[i]->SetPosition({p.x + (i % 2 ? -0.01f : 0.01f), p.y, p.z});
    }
    for (size_t i = static_cast<size_t>(tick % every); i < fills.size(); i += every)
      fills[i]->SetFillAmount(1 - static_cast<float>((tick / every) % 100) / 100);
    world.Step(1.0f / 60);
  }
};

void BM_WorldSpaceBars(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int every = static_cast<int>(state.range(2));
  int64_t tick = 0;
  double render = 0;
  for (auto _ : state) {
    field.Frame(tick++, every);
    render += field.world.Profile().render;
  }
  const RenderStats& s = field.renderer.Stats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["barBatches"] = s.worldInterfaceBatches;
  state.counters["barsDrawn"] = s.worldPanels;
  state.counters["renderUs"] = render / static_cast<double>(tick);
}
// Arguments: bars, cameras, one bar in how many changes each frame.
BENCHMARK(BM_WorldSpaceBars)
    ->ArgNames({"bars", "cameras", "every"})
    ->Args({500, 1, 10})
    ->Args({500, 2, 10})
    ->Args({500, 1, 1})
    ->Args({500, 2, 1})
    ->Args({0, 1, 10})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
