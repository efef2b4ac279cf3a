// The GL renderer draws a known scene into a hidden window's offscreen target and the
// pixels are read back. Needs a display (./test runs the suites under Xvfb).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/window/desktop_window.h"

using namespace engine;

namespace {

// Window, backend, input, projection and pixel lookup share this size, so a projected point can be
// looked up in the image without scaling.
constexpr int kW = 640, kH = 360;

// The corners go from the bottom-left up, across to the right and down again.
UiQuad Quad(float x, float y, float w, float h) { return {{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}}}; }

// A fixed overlay whose places the pixel checks rely on: the bar covers x 20 to 220 and the clock
// x 420 to 620, both near the top edge. Moving either means changing the numbers in the scene
// test.
class KnownInterface : public System, public UiDrawSource {
 public:
  void BuildDrawList(UiDrawList& list, int, int) override {
    UiImage bar;
    bar.quad = Quad(20, kH - 60, 200, 40);
    bar.color = Color::Green();
    bar.type = UiImageType::Filled;
    bar.fillAmount = 0.5f;
    list.AddImage(bar);
    UiText clock;
    clock.quad = Quad(420, kH - 80, 200, 70);
    clock.runs = {{U"0:59", 48, Color::White()}};
    clock.fontSize = 48;
    clock.alignment = UiTextAnchor::MiddleCenter;
    list.AddText(clock);
  }
};

struct Pixel {
  int r, g, b;
};

// Owns a hidden window and a renderer that draws into it. A test builds its scene, runs frames,
// fills the pixel buffer with ReadPixels and then looks pixels up from the bottom-left.
class Screenshot : public ::testing::Test {
 protected:
  // The window comes first because the backend needs its GL context. A skip returns from here at
  // once, leaving the renderer null.
  void SetUp() override {
    WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    ws.hidden = true;
    window = DesktopWindow::Open(ws);
    if (!window) GTEST_SKIP() << "no display or GL context here (run under xvfb-run)";
    auto backend = CreateGlRenderBackend(kW, kH, false);
    if (!backend) GTEST_SKIP() << "the GL context cannot run the renderer";
    world.MakeCurrent();
    Input::SetScreenSize(kW, kH);
    renderer = std::make_unique<Renderer>(std::move(backend));
    renderer->Attach(world);
    world.AddSystem(&ui);
  }
  // The renderer and its backend go before the window whose context they use. After a skip the
  // pointers may be null, and resetting them does nothing.
  void TearDown() override {
    renderer.reset();
    window.reset();
  }

  Pixel At(int x, int y) const {  // x, y from the bottom-left
    // Rows are stored from the top, four bytes to a pixel, so y is flipped: (0, 359) is at index 0
    // and (0, 0) at the start of the last row. There is no range check; x and y must lie inside
    // the image.
    const size_t i = (static_cast<size_t>(kH - 1 - y) * kW + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // Needs the test to have set the camera. The depth is dropped.
  Vec2 Project(Vec3 p) const {
    Vec3 s = camera->WorldToScreenPoint(p, kW, kH);
    return {s.x, s.y};
  }

  World world;
  std::unique_ptr<DesktopWindow> window;
  std::unique_ptr<Renderer> renderer;
  KnownInterface ui;
  Camera* camera = nullptr;
  std::vector<uint8_t> pixels;
};

std::shared_ptr<Material> Mat(ShaderKind kind, Color c) {
  auto m = std::make_shared<Material>(kind);
  m->SetMainColor(c);
  return m;
}

}  // namespace

TEST_F(Screenshot, KnownSceneShowsEachThingWhereItIs) {
  SceneObject* cam = world.CreateObject("Camera");
  cam->SetPosition({0, 3, -8});
  cam->LookAt({0, 1, 0});
  camera = cam->AddBehaviour<Camera>();
  camera->SetBackgroundColor({0.2f, 0.2f, 0.3f, 1});

  world.CreateObject("Ground")->AddBehaviour<MeshRenderer>(Mesh::Plane({30, 30}), Mat(ShaderKind::Lit, {0.3f, 0.6f, 0.3f}));
  SceneObject* box = world.CreateObject("Box");
  box->SetPosition({-2, 0.5f, 0});
  box->AddBehaviour<MeshRenderer>(Mesh::Box(), Mat(ShaderKind::Lit, Color::Red()));
  SceneObject* sphere = world.CreateObject("Sphere");
  sphere->SetPosition({2, 1, 0});
  sphere->AddBehaviour<MeshRenderer>(Mesh::Sphere(0.7f, 24), Mat(ShaderKind::Lit, Color::Blue()));
  auto* line = world.CreateObject("Line")->AddBehaviour<LineRenderer>();
  line->SetPositions({{-4, 2.6f, -1}, {4, 2.6f, -1}});
  line->SetWidth(0.15f);
  line->SetColorGradient(Gradient::Solid({1, 1, 0}));
  ParticleSettings burst;
  burst.startSpeed = 2;
  // The life of 10 seconds far outlasts the ten frames run below, a sixth of a second, so the dots
  // are still there when the pixels are read.
  burst.startLifetime = 10;
  burst.startSize = 0.25f;
  burst.startColor = {1, 0, 1, 1};
  burst.shapeRadius = 0.1f;
  SceneObject* fx = world.CreateObject("Burst");
  fx->SetPosition({0, 3.6f, 0});
  auto* ps = fx->AddBehaviour<ParticleSystem>(burst);
  // With a fixed seed the burst spreads the same way on each run, which keeps the pixel counts
  // below steady.
  ps->SetRandomSeed(3);
  ps->Emit(40);

  world.RunFrames(10, 1 / 60.0f);
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->Backend().ReadPixels(pixels, w, h));
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  const std::string png = (std::filesystem::current_path() / "screenshot_known_scene.png").string();
  EXPECT_TRUE(renderer->SaveScreenshot(png));
  EXPECT_TRUE(std::filesystem::exists(png));

  // True if any pixel in the 5 by 5 patch around the point matches. Thin things such as the line
  // may land a pixel or two beside their projection.
  auto near = [&](Vec2 p, auto pred) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (pred(At(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy))) return true;
    return false;
  };
  // The point aimed at is the middle of the box's front face, half a unit nearer the camera than
  // its centre. The sphere's point is likewise moved forward by its radius of 0.7.
  Pixel boxPx = At(static_cast<int>(Project({-2, 0.5f, -0.5f}).x), static_cast<int>(Project({-2, 0.5f, -0.5f}).y));
  EXPECT_GT(boxPx.r, 150);
  EXPECT_LT(boxPx.g, 60);
  EXPECT_LT(boxPx.b, 60);
  Pixel spherePx = At(static_cast<int>(Project({2, 1, -0.7f}).x), static_cast<int>(Project({2, 1, -0.7f}).y));
  EXPECT_GT(spherePx.b, 150);
  EXPECT_LT(spherePx.r, 60);
  Pixel ground = At(static_cast<int>(Project({0, 0, -4}).x), static_cast<int>(Project({0, 0, -4}).y));
  // Lighting changes the brightness, so the check compares green with red instead of asking for
  // the material's exact colour.
  EXPECT_GT(ground.g, ground.r + 40);
  EXPECT_TRUE(near(Project({0, 2.6f, -1}), [](Pixel p) { return p.r > 200 && p.g > 200 && p.b < 80; }));
  // The burst: magenta dots spread around where it was emitted.
  const Vec2 fxAt = Project({0, 3.6f, 0});
  int magenta = 0;
  for (int y = -40; y <= 40; ++y)
    for (int x = -40; x <= 40; ++x) {
      Pixel p = At(static_cast<int>(fxAt.x) + x, static_cast<int>(fxAt.y) + y);
      if (p.r > 150 && p.b > 150 && p.g < 100) ++magenta;
    }
  // The square searched holds 81 * 81 = 6561 pixels, so a hundred means many visible dots without
  // asking for a filled patch.
  EXPECT_GT(magenta, 100);
  EXPECT_FALSE(near(fxAt + Vec2{60, 0}, [](Pixel p) { return p.r > 150 && p.b > 150 && p.g < 100; }));
  // Outside every object: the camera's clear colour.
  Pixel sky = At(320, kH - 100);
  // The background channels come out as 0.2 * 255 = 51 and 0.3 * 255 = 76.5, rounded to 77.
  EXPECT_NEAR(sky.r, 51, 3);
  EXPECT_NEAR(sky.b, 77, 3);

  // The bar at fill 0.5: its left half green, its right half the sky behind it.
  Pixel filled = At(70, kH - 40), empty = At(170, kH - 40);
  EXPECT_EQ(filled.g, 255);
  EXPECT_EQ(filled.r, 0);
  EXPECT_NEAR(empty.g, 51, 3);
  int edge = 0;
  // The scan keeps the last fully green column. The bar starts at 20 and half of its 200 pixels is
  // 100, so that column is 119.
  for (int x = 20; x < 220; ++x)
    if (At(x, kH - 40).g == 255) edge = x;
  EXPECT_NEAR(edge, 119, 1);

  // "0:59": white glyph pixels in its rectangle, but not a solid block.
  int white = 0, total = 0;
  for (int y = kH - 80; y < kH - 10; ++y)
    for (int x = 420; x < 620; ++x, ++total) {
      Pixel p = At(x, y);
      if (p.r > 200 && p.g > 200 && p.b > 200) ++white;
    }
  EXPECT_GT(white, 300);
  // The rectangle is 200 by 70, or 14000 pixels, so fewer than 4667 may be white.
  EXPECT_LT(white, total / 3);
  EXPECT_LE(renderer->Stats().drawCalls, 8);
}

TEST_F(Screenshot, SplitScreenCamerasDrawIntoTheirOwnHalves) {
  for (int i = 0; i < 2; ++i) {
    SceneObject* cam = world.CreateObject("Camera");
    cam->SetPosition({0, 0, -5});
    auto* c = cam->AddBehaviour<Camera>();
    c->SetRect({i * 0.5f, 0, 0.5f, 1});
    c->SetBackgroundColor(i ? Color::Blue() : Color::Red());
    // The cameras see layers 8 and 9 in turn, so the box on layer 9 exists for the right one
    // alone.
    c->SetCullingMask(1u << (8 + i));
  }
  SceneObject* box = world.CreateObject("Only in the right view");
  box->SetLayer(9);
  // Unlit, so the green reaches the image at its full 255 and can be compared exactly.
  box->AddBehaviour<MeshRenderer>(Mesh::Box(), Mat(ShaderKind::Unlit, Color::Green()));
  world.RunFrames(1, 1 / 60.0f);
  int w, h;
  ASSERT_TRUE(renderer->Backend().ReadPixels(pixels, w, h));
  EXPECT_EQ(At(160, 180).r, 255);            // left view: its clear colour, no box
  EXPECT_EQ(At(160, 180).g, 0);
  EXPECT_EQ(At(480, 180).g, 255);            // right view: the box in the middle
  EXPECT_EQ(At(630, 10).b, 255);             // and its own clear colour around it
}
