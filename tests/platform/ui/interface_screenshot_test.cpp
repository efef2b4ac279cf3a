// The toolkit drawn by the GL renderer: a small HUD laid out by the scaler at 640 x 360
// (a third of the reference), read back pixel by pixel. Needs a display (./test runs the
// suites under Xvfb); skipped without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/ui/ui.h"
#include "platform/window/desktop_window.h"
#include "tests/platform/ui/health_bar.h"

namespace engine {
namespace {

constexpr int kW = 640, kH = 360;

struct Pixel {
  int r, g, b;
};

class InterfaceScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowSettings ws;
    ws.width = kW;
    ws.height = kH;
    ws.hidden = true;
    window = DesktopWindow::Open(ws);
    if (!window) GTEST_SKIP() << "no display or GL context here (run under xvfb-run)";
    auto backend = CreateGlRenderBackend(kW, kH, false);
    if (!backend) GTEST_SKIP() << "the GL context cannot run the renderer";
    Input::Reset();
    Input::SetScreenSize(kW, kH);
    world.MakeCurrent();
    renderer = std::make_unique<Renderer>(std::move(backend));
    renderer->Attach(world);
  }
  void TearDown() override {
    if (renderer) renderer->Detach(world);
    renderer.reset();
    window.reset();
    Input::Reset();
  }
  Pixel At(int x, int y) const {  // from the bottom-left
    const size_t i = (static_cast<size_t>(kH - 1 - y) * kW + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  RectTransform* Rect(SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    RectTransform* rt = RectTransform::Ensure(*world.CreateObject("Element", parent));
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
  }

  Camera* MakeCamera(Vec3 position, Vec3 euler, ViewportRect rect = {}) {
    Camera* c = testing::MakeCamera(world, position, euler, rect);
    c->SetBackgroundColor({0.2f, 0.2f, 0.3f, 1});
    return c;
  }
  // The pixel `camera` projects `world` to.
  Pixel Seen(const Camera& camera, Vec3 world) const {
    Vec3 p = camera.WorldToScreenPoint(world, kW, kH);
    return At(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  void Draw(const char* png) {
    world.RunFrames(2, 1 / 60.0f);
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->Backend().ReadPixels(pixels, w, h));
    EXPECT_TRUE(renderer->SaveScreenshot((std::filesystem::current_path() / png).string()));
  }

  World world;
  EventSystem events{world};
  std::unique_ptr<DesktopWindow> window;
  std::unique_ptr<Renderer> renderer;
  std::vector<uint8_t> pixels;
};

TEST_F(InterfaceScreenshot, HudElementsLandWhereTheLayoutPutsThem) {
  SceneObject* canvas = world.CreateObject("MatchHud");
  canvas->AddBehaviour<Canvas>();
  canvas->AddBehaviour<CanvasScaler>();  // 1920 x 1080 reference: 3 units per pixel here

  // Health bar, top-left, 600 x 90 units, half full of green over a dark back.
  RectTransform* bar = Rect(canvas, {0, 1}, {330, -90}, {600, 90});
  bar->Object().AddBehaviour<Image>()->SetColor({0.1f, 0.1f, 0.1f, 1});
  RectTransform* fillRect = Rect(&bar->Object(), {0.5f, 0.5f}, {0, 0}, {600, 90});
  Image* fill = fillRect->Object().AddBehaviour<Image>();
  fill->SetColor(Color::Green());
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(UiFillMethod::Horizontal);
  fill->SetFillAmount(0.5f);

  // The clock, top-centre.
  RectTransform* clockRect = Rect(canvas, {0.5f, 1}, {0, -90}, {450, 150});
  Text* clock = clockRect->Object().AddBehaviour<Text>();
  clock->SetText("0:59");
  clock->SetFontSize(120);
  clock->SetAlignment(UiTextAnchor::MiddleCenter);

  // A card, bottom-right, in blue, and a red power line turned 90 degrees at the centre.
  Rect(canvas, {1, 0}, {-150, 150}, {210, 210})->Object().AddBehaviour<Image>()->SetColor(Color::Blue());
  RectTransform* line = Rect(canvas, {0.5f, 0.5f}, {0, 0}, {300, 15});
  line->SetPivot({0, 0.5f});
  line->SetLocalRotation(Quat::Euler({0, 0, 90}));
  line->Object().AddBehaviour<Image>()->SetColor(Color::Red());

  world.RunFrames(3, 1 / 60.0f);
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->Backend().ReadPixels(pixels, w, h));
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  const std::string png = (std::filesystem::current_path() / "screenshot_interface.png").string();
  EXPECT_TRUE(renderer->SaveScreenshot(png));

  // Bar: x 10..210, y 315..345 on screen; green on its left half only.
  Pixel left = At(60, 330), right = At(160, 330);
  EXPECT_GT(left.g, 200);
  EXPECT_LT(left.r, 60);
  EXPECT_LT(right.g, 60);
  // Card: x 555..625, y 15..85.
  Pixel card = At(590, 50);
  EXPECT_GT(card.b, 200);
  EXPECT_LT(card.r, 60);
  // The line points up from the centre: red above it, not beside it.
  EXPECT_GT(At(320, 250).r, 200);
  EXPECT_LT(At(380, 182).r, 100);
  // Some bright text pixels inside the clock's rectangle (x 245..395, y 305..355).
  int bright = 0;
  for (int y = 305; y < 355; ++y)
    for (int x = 245; x < 395; ++x)
      if (At(x, y).r > 180 && At(x, y).g > 180 && At(x, y).b > 180) ++bright;
  EXPECT_GT(bright, 50);
}

bool IsColour(Pixel p, int r, int g, int b) {
  return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
}

// Two 2 x 0.3 unit bars in front of a camera 10 units away (31.2 pixels per unit): a full
// green one at (-2, 1, 0) with a blue box in front of its right end, and a half-filled red
// one at (2, -1, 0).
TEST_F(InterfaceScreenshot, WorldSpaceBarsLandWhereTheCameraProjectsThemBehindWhatStandsInFront) {
  Camera* camera = MakeCamera({0, 0, -10}, {});
  testing::HealthBar a = testing::MakeHealthBar(world, nullptr, {-2, 1, 0}, {200, 30});
  a.fill->SetColor(Color::Green());
  testing::HealthBar b = testing::MakeHealthBar(world, nullptr, {2, -1, 0}, {200, 30});
  b.fill->SetColor(Color::Red());
  b.fill->SetFillAmount(0.5f);
  auto blue = std::make_shared<Material>(ShaderKind::Unlit);
  blue->SetMainColor(Color::Blue());
  SceneObject* box = world.CreateObject("Occluder");
  box->SetPosition(Vec3::Lerp({0, 0, -10}, {-1.3f, 1, 0}, 0.7f));  // on the line of sight to the bar's right end
  box->SetLocalScale(Vec3::One() * 0.4f);
  box->AddBehaviour<MeshRenderer>(Mesh::Box(), blue);
  Draw("screenshot_world_space_bars.png");

  EXPECT_TRUE(IsColour(Seen(*camera, {-2.6f, 1, 0}), 0, 255, 0));
  EXPECT_TRUE(IsColour(Seen(*camera, {-1.3f, 1, 0}), 0, 0, 255));   // hidden by the box
  EXPECT_TRUE(IsColour(Seen(*camera, {1.5f, -1, 0}), 255, 0, 0));   // the filled half
  EXPECT_TRUE(IsColour(Seen(*camera, {2.5f, -1, 0}), 26, 26, 26));  // the back
  EXPECT_TRUE(IsColour(Seen(*camera, {2, -1.25f, 0}), 51, 51, 77)); // just below: the background
  EXPECT_TRUE(IsColour(Seen(*camera, {0, 0, 0}), 51, 51, 77));
  EXPECT_EQ(renderer->Stats().worldInterfaceBatches, 1);
}

TEST_F(InterfaceScreenshot, SplitScreenShowsTheBarInBothViewsTurnedToEach) {
  Camera* left = MakeCamera({0, 0, -10}, {}, {0, 0, 0.5f, 1});
  Camera* right = MakeCamera({0, 0, 10}, {0, 180, 0}, {0.5f, 0, 0.5f, 1});
  testing::HealthBar bar = testing::MakeHealthBar(world, nullptr, {0, 0, 0}, {200, 30});
  bar.fill->SetColor(Color::Red());
  bar.fill->SetFillAmount(0.5f);
  Draw("screenshot_world_space_split.png");

  // Each camera sees the filled half on its own left.
  EXPECT_TRUE(IsColour(Seen(*left, {-0.5f, 0, 0}), 255, 0, 0));
  EXPECT_TRUE(IsColour(Seen(*left, {0.5f, 0, 0}), 26, 26, 26));
  EXPECT_TRUE(IsColour(Seen(*right, {0.5f, 0, 0}), 255, 0, 0));  // world +x is the right camera's left
  EXPECT_TRUE(IsColour(Seen(*right, {-0.5f, 0, 0}), 26, 26, 26));
  EXPECT_LT(static_cast<int>(left->WorldToScreenPoint({0.9f, 0, 0}, kW, kH).x), kW / 2);
  EXPECT_GE(static_cast<int>(right->WorldToScreenPoint({0.9f, 0, 0}, kW, kH).x), kW / 2);
}

}  // namespace
}  // namespace engine
