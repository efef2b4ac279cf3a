// A match-sized frame through the headless renderer: 400 units of 6 parts, 200 projectiles
// with trails, 20 particle systems and a match interface. Reports the draw calls the frame
// issues and the CPU time of its render phase (culling, batching, vertex building).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/ui_draw_list.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

using namespace engine;

namespace {

// Builds one scene, runs it until it is steady, then times World::Step in the benchmark loop.
// MatchScene owns the world, the renderer and the interface. MatchInterface joins the world as a
// system and fills the draw list it is handed, while Drift moves the units and projectiles on
// every update. RunMatchFrame reads the world's profile after each step and averages the times,
// but takes the draw and batch counts from the renderer's stats once, after the loop. The two
// benchmarks differ only in their number of cameras.
UiQuad Quad(float x, float y, float w, float h) { return {{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}}}; }

// Roughly what the match HUD draws: two hands of four cards with cooldown icons and reserve
// counts, four floor buttons a side, health and morale bars, power and angle read-outs, a clock.
class MatchInterface : public System, public UiDrawSource {
 public:
  MatchInterface() {
    auto sheet = Texture::Create(256, 256, {0.8f, 0.6f, 0.3f, 1});
    for (int i = 0; i < 8; ++i) {
      // Cells of 64 by 64, four to a row: card 5 starts at (64, 64). Two rows hold all eight
      // cards.
      cards_[i] = Sprite::Create(sheet, {static_cast<float>(i % 4) * 64, static_cast<float>(i / 4) * 64, 64, 64});
      // One material per card, because BuildDrawList sets a different cooldown on each within the
      // same list.
      icons_[i] = std::make_shared<Material>(ShaderKind::InterfaceImage);
    }
    frame_ = Sprite::Create(Texture::Create(16, 16, Color::White()), {0, 0, 16, 16}, {0.5f, 0.5f}, {4, 4, 4, 4});
  }
  // Positions on the right side are taken from w and the bars and clock from h, so the layout
  // follows the size passed in. tick_ counts calls of this method, not time, so cooldowns and
  // floor fills advance once per list built.
  void BuildDrawList(UiDrawList& list, int w, int h) override {
    ++tick_;
    list.BeginCanvas(0);
    for (int side = 0; side < 2; ++side) {
      // Four cards at a pitch of 150, each 140 wide, span 590. At w = 1920 the right hand runs
      // from 1300 to 1890 and the left one from 20 to 610.
      const float x0 = side ? w - 620.0f : 20.0f;
      for (int c = 0; c < 4; ++c) {
        UiImage frame;
        frame.quad = Quad(x0 + c * 150, 20, 140, 180);
        frame.sprite = frame_;
        frame.type = UiImageType::Sliced;
        list.AddImage(frame);
        UiImage card;
        card.quad = Quad(x0 + c * 150 + 10, 30, 120, 160);
        card.sprite = cards_[side * 4 + c];
        // fmod keeps the value in [0, 1) and the 0.2 step sets the cards apart: at tick 100, card
        // 3 gets 1.0 + 0.6 = 1.6, which wraps to 0.6.
        icons_[side * 4 + c]->SetFloat(Material::CooldownId(), std::fmod(tick_ * 0.01f + c * 0.2f, 1.0f));
        card.material = icons_[side * 4 + c];
        list.AddImage(card);
        UiText reserve;
        reserve.quad = Quad(x0 + c * 150 + 90, 30, 40, 30);
        // The digit is a single character counted up from '0', giving x1 to x4; this form holds
        // only up to 9.
        reserve.runs = {{U"x" + std::u32string(1, U'0' + static_cast<char32_t>(c + 1)), 24, Color::White()}};
        list.AddText(reserve);
      }
      for (int f = 0; f < 4; ++f) {
        UiImage floor;
        floor.quad = Quad(side ? w - 120.0f : 20.0f, 260.0f + f * 110, 100, 100);
        floor.type = UiImageType::Filled;
        floor.fillMethod = UiFillMethod::Radial360;
        floor.fillAmount = std::fmod(tick_ * 0.013f + f * 0.25f, 1.0f);
        list.AddImage(floor);
      }
      for (int bar = 0; bar < 2; ++bar) {
        UiImage back;
        // At h = 1080 the bars start at 1020 and 980; being 30 high, they leave a gap of 10.
        back.quad = Quad(side ? w - 520.0f : 20.0f, h - 60.0f - bar * 40, 500, 30);
        back.color = {0, 0, 0, 0.5f};
        list.AddImage(back);
        // Copying the back keeps both quads identical, so the fill covers 0.7 of exactly the same
        // rectangle.
        UiImage fill = back;
        fill.type = UiImageType::Filled;
        fill.fillAmount = 0.7f;
        fill.color = side ? Color::Blue() : Color::Red();
        list.AddImage(fill);
      }
      UiText power;
      power.quad = Quad(side ? w - 300.0f : 100.0f, h * 0.5f, 200, 40);
      power.runs = {{U"Power 87 ", 28, Color::White()}, {U"Angle 42", 20, Color::White()}};
      list.AddText(power);
    }
    UiText clock;
    clock.quad = Quad(w * 0.5f - 100, h - 100.0f, 200, 80);
    clock.runs = {{U"0:59", 64, Color::White()}};
    clock.alignment = UiTextAnchor::MiddleCenter;
    list.AddText(clock);
  }

 private:
  std::shared_ptr<const Sprite> cards_[8];
  std::shared_ptr<Material> icons_[8];
  std::shared_ptr<const Sprite> frame_;
  int tick_ = 0;
};

// Moves its object a little every frame, as units and projectiles do.
class Drift : public Behaviour {
 public:
  explicit Drift(Vec3 v) : v_(v) {}
  void OnUpdate() override {
    // The velocity is per second: at a step of 1/60 s, a projectile with speed 8 moves about 0.133
    // a frame.
    Vec3 p = Object().LocalPosition() + v_ * Time::DeltaTime();
    // The turn is decided after the move, so an object passes the limit by less than one step and
    // comes back on the next: 19.95 goes to 20.083, v_.x flips, and it returns to 19.95. This
    // relies on steps of equal length, as here. Objects therefore stay in the scene however many
    // iterations run.
    if (std::fabs(p.x) > 20) v_.x = -v_.x;
    Object().SetLocalPosition(p);
  }

 private:
  Vec3 v_;
};

struct MatchScene {
  explicit MatchScene(int cameras) {
    world.MakeCurrent();
    Input::SetScreenSize(1920, 1080);
    renderer.Attach(world);
    world.AddSystem(&ui);
    for (int c = 0; c < cameras; ++c) {
      SceneObject* cam = world.CreateObject("Camera");
      cam->SetPosition({0, 12, -25});
      cam->LookAt({0, 0, 0});
      // The cameras split the width evenly, two of them taking {0, 0, 0.5, 1} and {0.5, 0, 0.5,
      // 1}. Both stand at the same point and look at the same target, so the second one adds
      // another view of the same scene.
      cam->AddBehaviour<Camera>()->SetRect({c * (1.0f / cameras), 0, 1.0f / cameras, 1});
    }
    auto lit = [](Color col) {
      auto m = std::make_shared<Material>(ShaderKind::Lit);
      m->SetMainColor(col);
      return m;
    };
    world.CreateObject("Ground")->AddBehaviour<MeshRenderer>(Mesh::Plane({60, 30}), lit({0.3f, 0.6f, 0.3f}));
    // Made once, outside the unit loop, so the 400 units share these six meshes across their 2400
    // renderers.
    const std::shared_ptr<Mesh> parts[6] = {Mesh::Capsule(0.3f, 1), Mesh::Sphere(0.25f), Mesh::Cylinder(0.08f, 0.6f),
                                            Mesh::Cylinder(0.08f, 0.6f), Mesh::Box({0.15f, 0.6f, 0.15f}),
                                            Mesh::Cone(0.2f, 0.4f)};
    auto shared = lit(Color::White());
    for (int i = 0; i < 400; ++i) {
      SceneObject* unit = world.CreateObject("Unit");
      // Rows of 40, ten deep: x runs from -18 to 17.1, inside the limit of 20 at which Drift turns
      // back, and z from -6 to 4.8.
      unit->SetPosition({-18.0f + (i % 40) * 0.9f, 0, -6.0f + (i / 40) * 1.2f});
      unit->AddBehaviour<Drift>(Vec3{i % 2 ? 1.0f : -1.0f, 0, 0});
      for (int p = 0; p < 6; ++p) {
        SceneObject* part = world.CreateObject("Part", unit);
        part->SetLocalPosition({0, 0.3f * p, 0});
        auto* r = part->AddBehaviour<MeshRenderer>(parts[p], shared);
        r->GetMaterial().SetMainColor(i % 2 ? Color::Blue() : Color::Red());  // side colour copies
      }
    }
    auto arrow = Mesh::Box({0.05f, 0.05f, 0.6f});
    for (int i = 0; i < 200; ++i) {
      SceneObject* p = world.CreateObject("Projectile");
      p->SetPosition({-15.0f + (i % 20) * 1.5f, 3.0f + (i / 20) * 0.3f, -4.0f + (i % 7)});
      p->AddBehaviour<Drift>(Vec3{8, 0, 0});
      // Projectiles use the shared material as it is, without the recolouring done on unit parts.
      p->AddBehaviour<MeshRenderer>(arrow, shared);
      auto* t = p->AddBehaviour<TrailRenderer>();
      t->SetTime(0.3f);
    }
    for (int i = 0; i < 20; ++i) {
      ParticleSettings s;
      s.looping = true;
      // At 60 particles a second living 0.5 to 1 second, each system settles at between 30 and 60
      // live particles.
      s.rateOverTime = 60;
      s.startLifetime = {0.5f, 1.0f};
      s.useColorOverLifetime = true;
      s.colorOverLifetime = Gradient::Solid({1, 0.5f, 0.2f});
      SceneObject* fx = world.CreateObject("Effect");
      fx->SetPosition({-18.0f + i * 1.8f, 1, 3});
      fx->AddBehaviour<ParticleSystem>(s)->Play();
    }
    // Sixty frames make one second, which covers the longest particle lifetime of 1 s and the
    // trail time of 0.3 s. Raise the count if either grows, or the timed loop will include the
    // build-up.
    world.RunFrames(60, 1 / 60.0f);  // trails and particles reach their steady state
  }
  // Declared first, so it is constructed before the renderer that attaches to it and destroyed
  // after it.
  World world;
  Renderer renderer;
  MatchInterface ui;
};

void RunMatchFrame(benchmark::State& state, int cameras) {
  MatchScene scene(cameras);
  double renderMicros = 0, frameMicros = 0;
  for (auto _ : state) {
    scene.world.Step(1 / 60.0f);
    // The profile has to be read after every step, since the sums are divided by the iteration
    // count below.
    renderMicros += scene.world.Profile().render;
    frameMicros += scene.world.Profile().total;
  }
  const RenderStats& s = scene.renderer.Stats();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["mesh_batches"] = s.meshBatches;
  state.counters["world_batches"] = s.worldBatches;
  state.counters["ui_batches"] = s.interfaceBatches;
  state.counters["instances"] = s.meshInstances;
  state.counters["render_us"] = renderMicros / state.iterations();
  state.counters["frame_us"] = frameMicros / state.iterations();
}

void BM_MatchFrame(benchmark::State& state) { RunMatchFrame(state, 1); }
void BM_MatchFrameSplitScreen(benchmark::State& state) { RunMatchFrame(state, 2); }
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFrameSplitScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
