// The interface's share of a frame with a match HUD's worth of elements: layout and hit
// testing at the frame's start, the draw list at render, one raycast.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace {
using namespace engine;

// Each benchmark builds its own Hud, whose constructor creates the element tree through Rect and
// steps the world once before timing starts. Three of them then call a single stage of the event
// system directly, passing the same 2340 by 1080 size that Input was given, while the last steps
// the whole world with touches held. Input is shared by all of them through static calls, so Hud
// resets it when built and again when destroyed.
SceneObject* Rect(World& w, SceneObject* parent, Vec2 pos, Vec2 size) {
  SceneObject* o = w.CreateObject("Element", parent);
  RectTransform* rt = RectTransform::Ensure(*o);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(pos);
  return o;
}

// Two hands of four card slots (frame, picture with its own material, two labels), two
// floor panels of four buttons, health and mana bars with names, the clock, aim read-outs,
// menu buttons and the lane slider: about 150 elements on three canvases.
struct Hud {
  World world;
  // Takes the world in its initialiser, so it must stay declared after it: members are initialised
  // in declaration order.
  EventSystem events{world};

  Hud() {
    // Resetting before the size is set keeps the new size, whatever the reset clears.
    Input::Reset();
    Input::SetScreenSize(2340, 1080);
    world.MakeCurrent();
    for (int side = 0; side < 2; ++side) {
      SceneObject* hand = world.CreateObject("Hand");
      hand->AddBehaviour<Canvas>();
      hand->AddBehaviour<CanvasScaler>();
      SceneObject* row = Rect(world, hand, {side ? 500.f : -500.f, -420}, {800, 200});
      row->AddBehaviour<HorizontalLayoutGroup>()->SetSpacing(10);
      for (int slot = 0; slot < 4; ++slot) {
        // Slots pass a zero position because the row's layout group arranges them. Four of 180
        // with three gaps of 10 need 750 of the row's 800.
        SceneObject* s = Rect(world, row, {0, 0}, {180, 180});
        s->AddBehaviour<Image>();
        s->AddBehaviour<Button>();
        Rect(world, s, {0, 0}, {170, 170})->AddBehaviour<Image>();
        Image* picture = Rect(world, s, {0, 0}, {150, 150})->AddBehaviour<Image>();
        picture->CopyMaterial()->SetFloat(Material::CooldownId(), 0.5f);
        // The picture covers 150 of the slot's 180, so without this it would take most hits itself
        // instead of leaving them to the images under it.
        picture->SetRaycastTarget(false);
        // The inner call makes the offset holder and the outer one puts the text inside it, so
        // each label adds two elements to the tree.
        Rect(world, Rect(world, s, {60, -60}, {50, 40}), {0, 0}, {50, 40})->AddBehaviour<Text>()->SetText(
            "<size=-10>X</size>3");
        Rect(world, Rect(world, s, {-60, 60}, {50, 40}), {0, 0}, {50, 40})->AddBehaviour<Text>()->SetText("5");
      }
      SceneObject* floors = Rect(world, hand, {side ? 900.f : -900.f, 0}, {120, 500});
      // Four buttons of 110 with three gaps of 8 take 464 of the panel's 500.
      floors->AddBehaviour<VerticalLayoutGroup>()->SetSpacing(8);
      for (int f = 0; f < 4; ++f) {
        SceneObject* b = Rect(world, floors, {0, 0}, {110, 110});
        b->AddBehaviour<Image>();
        b->AddBehaviour<Button>();
        Rect(world, b, {0, 0}, {90, 90})->AddBehaviour<Image>()->CopyMaterial();
      }
    }
    SceneObject* hud = world.CreateObject("MatchHud");
    hud->AddBehaviour<Canvas>()->SetSortOrder(1);
    hud->AddBehaviour<CanvasScaler>()->SetMatchWidthOrHeight(1);
    Rect(world, hud, {0, 0}, {4, 1080})->AddBehaviour<Image>();
    Text* clock = Rect(world, hud, {0, 500}, {200, 60})->AddBehaviour<Text>();
    clock->SetText("0:59");
    for (int side = 0; side < 2; ++side) {
      SceneObject* bar = Rect(world, hud, {side ? 600.f : -600.f, 480}, {500, 40});
      Image* fill = Rect(world, bar, {0, 0}, {500, 40})->AddBehaviour<Image>();
      fill->SetType(ImageType::Filled);
      fill->SetFillAmount(0.7f);
      Rect(world, bar, {0, 30}, {300, 30})->AddBehaviour<Text>()->SetText("Player");
      SceneObject* aim = Rect(world, hud, {0, 0}, {20, 20});
      aim->AddBehaviour<Image>();
      Rect(world, aim, {0, 0}, {200, 6})->AddBehaviour<Image>();
      Rect(world, aim, {0, 40}, {100, 30})->AddBehaviour<Text>()->SetText("87%");
      Rect(world, aim, {0, -40}, {100, 30})->AddBehaviour<Text>()->SetText("-12°");
    }
    SceneObject* slider = Rect(world, hud, {0, -500}, {600, 40});
    slider->AddBehaviour<Image>();
    slider->AddBehaviour<Slider>();
    // Runs the first frame here, so that its one-time work stays out of the benchmark loops.
    world.Step(1.0f / 60);
  }
  // Also drops the touches that BM_InterfaceFrameWithTouches leaves down, which would otherwise
  // carry over to whatever uses Input next.
  ~Hud() { Input::Reset(); }
};

// Nothing changes between passes, so this times layout over an unchanged tree, not one after an
// edit.
void BM_InterfaceLayout(benchmark::State& state) {
  Hud hud;
  for (auto _ : state) hud.events.UpdateLayout({2340, 1080});
}
BENCHMARK(BM_InterfaceLayout)->Unit(benchmark::kMicrosecond);

void BM_InterfaceDrawList(benchmark::State& state) {
  Hud hud;
  UiDrawList list;
  for (auto _ : state) {
    // Starting each pass empty keeps the list from growing with the iterations, and makes the
    // items counter below the size of one pass.
    list.Clear();
    hud.events.BuildDrawList(list, 2340, 1080);
    benchmark::DoNotOptimize(list.Items().size());
  }
  state.counters["items"] = static_cast<double>(list.Items().size());
}
BENCHMARK(BM_InterfaceDrawList)->Unit(benchmark::kMicrosecond);

void BM_InterfaceRaycast(benchmark::State& state) {
  Hud hud;
  // Lays the elements out before the loop, so the raycasts test settled rectangles and the layout
  // cost is not timed. The point's x of 1170 is the middle of the 2340 width.
  hud.events.UpdateLayout({2340, 1080});
  for (auto _ : state) benchmark::DoNotOptimize(hud.events.Raycast({1170, 300}));
}
BENCHMARK(BM_InterfaceRaycast)->Unit(benchmark::kMicrosecond);

// A whole frame of the world with the HUD and two fingers down (one on a card).
void BM_InterfaceFrameWithTouches(benchmark::State& state) {
  Hud hud;
  Input::TouchDown(0, {1170 - 600, 120});
  Input::TouchDown(1, {1500, 700});
  // This step takes in the two new touches, so the loop times frames with fingers already held,
  // not the frame of the press. Nothing lifts them during the loop.
  hud.world.Step(1.0f / 60);
  for (auto _ : state) hud.world.Step(1.0f / 60);
}
BENCHMARK(BM_InterfaceFrameWithTouches)->Unit(benchmark::kMicrosecond);

}  // namespace
