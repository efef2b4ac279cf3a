// World-space canvases through the headless renderer: where each camera places a bar, what
// its fill and colour show, hiding it, split screen, batching, culling and pointers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "tests/platform/ui/health_bar.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

constexpr int kW = 1280, kH = 720;

// Keeps, per view, the world-space interface vertices it was given.
class RecordingBackend : public HeadlessRenderBackend {
 public:
  RecordingBackend() : HeadlessRenderBackend(kW, kH) {}
  void BeginFrame() override { views.clear(); }
  void BeginView(const RenderView&) override { views.emplace_back(); }
  void DrawWorldInterface(const std::vector<WorldInterfaceVertex>& v, const InterfaceBatch& b) override {
    views.back().insert(views.back().end(), v.begin() + b.firstVertex, v.begin() + b.firstVertex + b.vertexCount);
  }
  std::vector<std::vector<WorldInterfaceVertex>> views;
};

struct ScreenBox {
  Vec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  Vec2 Centre() const { return (min + max) * 0.5f; }
};

bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

class WorldSpaceCanvas : public UiFixture {
 protected:
  WorldSpaceCanvas() {
    Input::SetScreenSize(kW, kH);
    auto backend = std::make_unique<RecordingBackend>();
    recorder = backend.get();
    renderer = std::make_unique<Renderer>(std::move(backend));
    renderer->Attach(world);
  }
  ~WorldSpaceCanvas() override { renderer->Detach(world); }

  Camera* MakeCamera(Vec3 position, Vec3 euler, ViewportRect rect = {}) {
    return testing::MakeCamera(world, position, euler, rect);
  }
  // A unit's root at `ground` with its bar 2 units above it: 1 × 0.12 world units.
  HealthBar MakeUnit(Vec3 ground) {
    SceneObject* unit = world.CreateObject("Unit");
    unit->SetPosition(ground);
    return MakeHealthBar(world, unit, {0, 2, 0});
  }
  // The screen rectangle covered by the vertices of `colour` in view `view`, as `camera` projects them.
  ScreenBox Projected(const Camera& camera, int view, Color colour) const {
    ScreenBox box;
    for (const WorldInterfaceVertex& v : recorder->views.at(view)) {
      if (!Near(v.color, colour)) continue;
      Vec3 p = camera.WorldToScreenPoint(v.position, kW, kH);
      box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
      box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
    }
    return box;
  }
  // Pixels per world unit of a plane facing a 60° camera at `depth`.
  static float PixelsPerUnit(float depth, float viewHeight = kH) {
    return viewHeight * 0.5f / (depth * std::tan(30 * 3.14159265f / 180));
  }

  RecordingBackend* recorder = nullptr;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(WorldSpaceCanvas, BarProjectsToItsSizeAtItsPositionAndFacesEachCameraPose) {
  HealthBar bar = MakeUnit({0, -1, 0});  // the bar itself at (0, 1, 0)
  bar.fill->SetColor(Color::Red());
  struct Pose {
    const char* name;
    Vec3 position, euler;
    float depth;
  };
  const Pose poses[] = {
      {"ahead", {0, 1, -10}, {0, 0, 0}, 10},
      {"from the side", {-6, 1, 0}, {0, 90, 0}, 6},
      {"looking down", {0, 9, -8}, {45, 0, 0}, std::sqrt(128.0f)},
      {"off-axis", {3, 2, -12}, {0, 0, 0}, 12},
      {"rolled", {0, 1, -10}, {0, 0, 30}, 10},
  };
  Camera* camera = MakeCamera({}, {});
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    camera->Object().SetPosition(pose.position);
    camera->Object().SetRotation(Quat::Euler(pose.euler));
    Frame();
    ASSERT_EQ(recorder->views.size(), 1u);
    const float k = PixelsPerUnit(pose.depth);
    const Vec3 at = camera->WorldToScreenPoint({0, 1, 0}, kW, kH);
    const Vec3 forward = camera->Object().Forward();
    const auto& v = recorder->views[0];
    ASSERT_FALSE(v.empty());
    for (const WorldInterfaceVertex& p : v)  // in the plane through the bar facing the camera
      EXPECT_NEAR(Vec3::Dot(p.position - Vec3{0, 1, 0}, forward), 0, 1e-4f);
    if (pose.euler.z != 0) continue;  // a rolled camera sees the bar turned with it
    ScreenBox back = Projected(*camera, 0, kBarBack);
    EXPECT_NEAR(back.Centre().x, at.x, 0.05f);
    EXPECT_NEAR(back.Centre().y, at.y, 0.05f);
    EXPECT_NEAR(back.Width(), 1 * k, 0.05f);
    EXPECT_NEAR(back.Height(), 0.12f * k, 0.05f);
  }
}

TEST_F(WorldSpaceCanvas, ObjectFacingBarKeepsTheObjectsOwnTurn) {
  Camera* camera = MakeCamera({0, 1, -10}, {});
  HealthBar bar = MakeUnit({0, -1, 0});
  bar.holder->GetBehaviour<Canvas>()->SetFacesCamera(false);
  bar.holder->SetLocalRotation(Quat::Euler({0, 90, 0}));  // edge-on to the camera
  Frame();
  EXPECT_LT(Projected(*camera, 0, kBarBack).Width(), 0.5f);
  bar.holder->SetLocalRotation(Quat::Identity());
  Frame();
  EXPECT_NEAR(Projected(*camera, 0, kBarBack).Width(), PixelsPerUnit(10), 0.05f);
}

TEST_F(WorldSpaceCanvas, FillAmountAndColourShowNextFrame) {
  Camera* camera = MakeCamera({0, 1, -10}, {});
  HealthBar bar = MakeUnit({0, -1, 0});
  const Color blue = Color::Blue(), green = Color::Green();
  bar.fill->SetColor(blue);
  bar.fill->SetFillAmount(0.5f);
  Frame();
  ScreenBox back = Projected(*camera, 0, kBarBack), fill = Projected(*camera, 0, blue);
  EXPECT_NEAR(fill.Width(), back.Width() * 0.5f, 0.05f);
  EXPECT_NEAR(fill.min.x, back.min.x, 0.05f);  // filled from the left

  // What a blow does: health / hitPoints, and the side's colour.
  bar.fill->SetFillAmount(30.0f / 120.0f);
  bar.fill->SetColor(green);
  Frame();
  fill = Projected(*camera, 0, green);
  EXPECT_NEAR(fill.Width(), back.Width() * 0.25f, 0.05f);
  EXPECT_EQ(Projected(*camera, 0, blue).Width(), ScreenBox{}.Width());  // no blue left

  bar.fill->SetFillAmount(0);
  Frame();
  EXPECT_EQ(recorder->views[0].size(), 6u);  // the back alone
}

TEST_F(WorldSpaceCanvas, DeactivatingTheHolderOrTheUnitHidesTheBar) {
  MakeCamera({0, 1, -10}, {});
  HealthBar bar = MakeUnit({0, -1, 0});
  Frame();
  EXPECT_EQ(renderer->Stats().worldPanels, 1);
  EXPECT_EQ(recorder->views[0].size(), 12u);

  bar.holder->SetActive(false);  // showHealthBar off, or the unit died
  Frame();
  EXPECT_EQ(renderer->Stats().worldPanels, 0);
  EXPECT_EQ(renderer->Stats().worldInterfaceBatches, 0);
  EXPECT_TRUE(recorder->views[0].empty());

  bar.holder->SetActive(true);
  bar.holder->Parent()->SetActive(false);  // the unit back in its pool
  Frame();
  EXPECT_TRUE(recorder->views[0].empty());

  bar.holder->Parent()->SetActive(true);
  bar.fill->Object().SetActive(false);
  Frame();
  EXPECT_EQ(recorder->views[0].size(), 6u);
  bar.holder->GetBehaviour<Canvas>()->SetEnabled(false);
  Frame();
  EXPECT_TRUE(recorder->views[0].empty());
}

TEST_F(WorldSpaceCanvas, SplitScreenDrawsTheBarInEachViewFacingItsCamera) {
  // Side 0 from the front into the left half, side 1 from behind into the right half.
  Camera* left = MakeCamera({0, 1, -10}, {}, {0, 0, 0.5f, 1});
  Camera* right = MakeCamera({0, 1, 10}, {0, 180, 0}, {0.5f, 0, 0.5f, 1});
  right->SetDepth(1);
  HealthBar bar = MakeUnit({0, -1, 0});
  bar.fill->SetColor(Color::Red());
  bar.fill->SetFillAmount(0.5f);
  Frame();
  ASSERT_EQ(recorder->views.size(), 2u);
  EXPECT_EQ(renderer->Stats().worldPanels, 2);
  const float k = PixelsPerUnit(10);  // the views are as tall as the screen
  ScreenBox a = Projected(*left, 0, kBarBack), b = Projected(*right, 1, kBarBack);
  EXPECT_NEAR(a.Centre().x, 320, 0.05f);
  EXPECT_NEAR(b.Centre().x, 960, 0.05f);
  EXPECT_NEAR(a.Width(), k, 0.05f);
  EXPECT_NEAR(b.Width(), k, 0.05f);
  // Each sees the fill start at its own left: the bar is turned, not mirrored.
  EXPECT_NEAR(Projected(*left, 0, Color::Red()).min.x, a.min.x, 0.05f);
  EXPECT_NEAR(Projected(*right, 1, Color::Red()).min.x, b.min.x, 0.05f);

  // A camera whose mask leaves the bar's layer out draws none.
  bar.holder->SetLayer(9);
  right->SetCullingMask(~(1u << 9));
  Frame();
  EXPECT_FALSE(recorder->views[0].empty());
  EXPECT_TRUE(recorder->views[1].empty());
}

TEST_F(WorldSpaceCanvas, ManyBarsAreOneDrawPerCameraSortedFarToNear) {
  MakeCamera({0, 1, -20}, {});
  std::vector<HealthBar> bars;
  for (int i = 0; i < 500; ++i) {
    bars.push_back(MakeUnit({static_cast<float>(i % 50) - 25, -1, static_cast<float>(i / 50)}));
    bars.back().fill->SetColor(i % 2 ? Color::Red() : Color::Blue());
    bars.back().fill->SetFillAmount((i % 10 + 1) / 10.0f);
  }
  // An icon-style material copy on one fill still batches with the rest.
  bars[7].fill->CopyMaterial()->SetFloat(Material::FlashAmountId(), 1);
  Frame();
  const RenderStats& s = renderer->Stats();
  EXPECT_EQ(s.worldPanels + s.culledWorldPanels, 500);
  EXPECT_GT(s.worldPanels, 400);
  EXPECT_EQ(s.worldInterfaceBatches, 1);
  const auto& v = recorder->views[0];
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const WorldInterfaceVertex& x) { return x.flashAmount == 1; }), 6);
  // Blended without depth writes: every bar's vertices come after those of the bars behind it.
  for (size_t i = 6; i < v.size(); i += 6) EXPECT_LE(v[i].position.z, v[i - 6].position.z + 1e-4f);
}

// A bar whose canvas did not change keeps last frame's panel; each kind of change below
// must show in the very next frame, not the cached picture.
TEST_F(WorldSpaceCanvas, UnchangedBarsKeepTheirPanelAndEachChangeShowsNextFrame) {
  Camera* camera = MakeCamera({0, 1, -10}, {});
  HealthBar bar = MakeUnit({0, -1, 0});
  bar.fill->SetColor(Color::Red());
  std::shared_ptr<Material> own = bar.fill->CopyMaterial();
  const float full = PixelsPerUnit(10);
  auto width = [&](Color c) { return Projected(*camera, 0, c).Width(); };
  Frame();
  Frame();
  EXPECT_EQ(renderer->Stats().rebuiltWorldPanels, 0);
  // The unit walks: the bar follows without being built again.
  bar.holder->Parent()->SetPosition({1, -1, 0});
  Frame();
  EXPECT_EQ(renderer->Stats().rebuiltWorldPanels, 0);
  EXPECT_NEAR(Projected(*camera, 0, kBarBack).Centre().x, camera->WorldToScreenPoint({1, 1, 0}, kW, kH).x, 0.05f);

  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"fill amount", [&] { bar.fill->SetFillAmount(0.25f); }, [&] { EXPECT_NEAR(width(Color::Red()), full * 0.25f, 0.05f); }},
      {"colour", [&] { bar.fill->SetColor(Color::Green()); },
       [&] {
         EXPECT_EQ(width(Color::Red()), ScreenBox{}.Width());
         EXPECT_NEAR(width(Color::Green()), full * 0.25f, 0.05f);
       }},
      {"material copy property", [&] { own->SetFloat(Material::FlashAmountId(), 1); },
       [&] {
         const auto& v = recorder->views[0];
         EXPECT_EQ(std::count_if(v.begin(), v.end(), [](const WorldInterfaceVertex& x) { return x.flashAmount == 1; }), 6);
       }},
      {"fill element switched off", [&] { bar.fill->Object().SetActive(false); },
       [&] { EXPECT_EQ(recorder->views[0].size(), 6u); }},
      {"fill element back on", [&] { bar.fill->Object().SetActive(true); },
       [&] { EXPECT_EQ(recorder->views[0].size(), 12u); }},
      {"fill graphic disabled", [&] { bar.fill->SetEnabled(false); }, [&] { EXPECT_EQ(recorder->views[0].size(), 6u); }},
      {"fill graphic enabled", [&] { bar.fill->SetEnabled(true); }, [&] { EXPECT_EQ(recorder->views[0].size(), 12u); }},
      {"holder size", [&] { bar.holder->GetBehaviour<RectTransform>()->SetSizeDelta({200, 12}); },
       [&] { EXPECT_NEAR(width(kBarBack), full * 2, 0.05f); }},
      {"element moved through its scene object", [&] { bar.back->Object().SetLocalPosition({100, 0, 0}); },
       [&] {
         EXPECT_NEAR(Projected(*camera, 0, kBarBack).Centre().x, camera->WorldToScreenPoint({2, 1, 0}, kW, kH).x, 0.05f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Frame();
    EXPECT_GE(renderer->Stats().rebuiltWorldPanels, 1);
    c.check();
    Frame();  // and then it stays, without being built again
    EXPECT_EQ(renderer->Stats().rebuiltWorldPanels, 0);
    c.check();
  }
}

TEST_F(WorldSpaceCanvas, PooledUnitsBarShowsWhatChangedWhileItWasAwayAndWhereItIsNow) {
  Camera* camera = MakeCamera({0, 1, -10}, {});
  HealthBar bar = MakeUnit({0, -1, 0});
  bar.fill->SetColor(Color::Red());
  SceneObject* unit = bar.holder->Parent();
  Frame();
  unit->SetActive(false);  // back in its pool
  bar.fill->SetFillAmount(0.5f);
  Frame();
  EXPECT_TRUE(recorder->views[0].empty());
  unit->SetPosition({-2, -1, 0});
  unit->SetActive(true);
  Frame();
  EXPECT_NEAR(Projected(*camera, 0, Color::Red()).Width(), PixelsPerUnit(10) * 0.5f, 0.05f);

  // The holder handed to another unit draws there.
  SceneObject* other = world.CreateObject("Other unit");
  other->SetPosition({2, -1, 0});
  bar.holder->SetParent(other, false);
  Frame();
  EXPECT_NEAR(Projected(*camera, 0, kBarBack).Centre().x, camera->WorldToScreenPoint({2, 1, 0}, kW, kH).x, 0.05f);
  EXPECT_EQ(renderer->Stats().worldPanels, 1);
}

TEST_F(WorldSpaceCanvas, AnElementMovedToAnotherBarLeavesTheFirstAndShowsInTheSecond) {
  MakeCamera({0, 1, -10}, {});
  HealthBar a = MakeUnit({-2, -1, 0}), b = MakeUnit({2, -1, 0});
  Frame();
  ASSERT_EQ(recorder->views[0].size(), 24u);
  a.fill->Object().SetParent(&b.back->Object(), false);
  Frame();
  EXPECT_EQ(recorder->views[0].size(), 24u);  // 6 + 18
  EXPECT_EQ(renderer->Stats().rebuiltWorldPanels, 2);
  // Reordering the siblings changes which fill draws on top.
  a.fill->SetColor(Color::Green());
  b.fill->SetColor(Color::Red());
  Frame();
  auto lastColour = [&] { return recorder->views[0].back().color; };
  EXPECT_TRUE(Near(lastColour(), Color::Green()));
  a.fill->Object().SetAsFirstSibling();
  Frame();
  EXPECT_TRUE(Near(lastColour(), Color::Red()));
}

TEST_F(WorldSpaceCanvas, BothSplitScreenViewsShowAChangeInTheSameFrame) {
  Camera* left = MakeCamera({0, 1, -10}, {}, {0, 0, 0.5f, 1});
  Camera* right = MakeCamera({0, 1, 10}, {0, 180, 0}, {0.5f, 0, 0.5f, 1});
  right->SetDepth(1);
  HealthBar bar = MakeUnit({0, -1, 0});
  bar.fill->SetColor(Color::Red());
  Frame();
  Frame();
  bar.fill->SetFillAmount(0.5f);
  Frame();
  EXPECT_EQ(renderer->Stats().rebuiltWorldPanels, 1);  // once for both views
  const float back0 = Projected(*left, 0, kBarBack).Width(), back1 = Projected(*right, 1, kBarBack).Width();
  EXPECT_NEAR(Projected(*left, 0, Color::Red()).Width(), back0 * 0.5f, 0.05f);
  EXPECT_NEAR(Projected(*right, 1, Color::Red()).Width(), back1 * 0.5f, 0.05f);
}

TEST_F(WorldSpaceCanvas, BarsOutsideTheViewAreCulled) {
  Camera* camera = MakeCamera({0, 1, -10}, {});
  MakeUnit({0, -1, -20});   // behind the camera
  MakeUnit({400, -1, 0});   // far to the side
  MakeUnit({0, -1, 0});
  camera->SetClipPlanes(0.3f, 1000);
  Frame();
  EXPECT_EQ(renderer->Stats().worldPanels, 1);
  EXPECT_EQ(renderer->Stats().culledWorldPanels, 2);
}

TEST_F(WorldSpaceCanvas, PointersNeverHitWorldSpaceElements) {
  Camera* camera = MakeCamera({0, 1, -10}, {});
  HealthBar bar = MakeUnit({0, -1, 0});
  bar.back->SetRaycastTarget(true);
  bar.back->Object().SetLayer(5);
  Frame();
  const Vec3 at = camera->WorldToScreenPoint({0, 1, 0}, kW, kH);
  Input::Queue({InputEvent::Type::TouchDown, -1, 0, {at.x, at.y}, 0});
  Frame();
  EXPECT_EQ(events.Raycast({at.x, at.y}), nullptr);
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(0));
  EXPECT_EQ(events.GameTouches().size(), 1u);
}

// The system keeps screen and world canvases apart; a registered canvas that changes mode
// changes sides at once: laid out and hit on the screen, a panel in the world.
TEST_F(WorldSpaceCanvas, ACanvasSwitchedBetweenWorldAndScreenIsHitOnlyWhileOnTheScreen) {
  MakeCamera({0, 1, -10}, {});
  SceneObject* holder = world.CreateObject("Holder");
  Canvas* canvas = holder->AddBehaviour<Canvas>();
  canvas->SetRenderMode(CanvasRenderMode::WorldSpace);
  Image* image = MakeImage(holder, "Face", {0, 0}, {200, 200});
  const Vec2 centre{kW / 2.0f, kH / 2.0f};
  for (const bool onScreen : {false, true, false, true}) {
    canvas->SetRenderMode(onScreen ? CanvasRenderMode::ScreenSpaceOverlay : CanvasRenderMode::WorldSpace);
    Frame();
    EXPECT_EQ(events.Raycast(centre), onScreen ? &image->Object() : nullptr) << onScreen;
    EXPECT_EQ(renderer->Stats().worldPanels, onScreen ? 0 : 1) << onScreen;
  }
  canvas->SetEnabled(false);
  Frame();
  EXPECT_EQ(events.Raycast(centre), nullptr);
  canvas->SetRenderMode(CanvasRenderMode::WorldSpace);  // unregistered: nothing to move
  canvas->SetEnabled(true);
  Frame();
  EXPECT_EQ(renderer->Stats().worldPanels, 1);
  EXPECT_EQ(events.Raycast(centre), nullptr);
}

TEST_F(WorldSpaceCanvas, SwitchingAFittedCanvasToWorldSpaceStartsAtItsParentsOrigin) {
  MakeCamera({0, 1, -10}, {});
  SceneObject* unit = world.CreateObject("Unit");
  unit->SetPosition({3, 0, 0});
  SceneObject* holder = world.CreateObject("Holder", unit);
  Canvas* canvas = holder->AddBehaviour<Canvas>();  // a screen canvas first: fitted in pixels
  Frame();
  ASSERT_NE(holder->LocalPosition(), Vec3{});
  canvas->SetRenderMode(CanvasRenderMode::WorldSpace);
  EXPECT_EQ(holder->LocalPosition(), Vec3{});
  EXPECT_EQ(holder->LocalScale(), Vec3::One());
  RectTransform* rt = canvas->GetRectTransform();
  rt->SetSizeDelta({2, 1});
  rt->SetAnchoredPosition({0, 1.5f});  // the holder's own local position now
  EXPECT_EQ(holder->LocalPosition(), (Vec3{0, 1.5f, 0}));
  holder->AddBehaviour<Image>();
  Frame();
  EXPECT_EQ(renderer->Stats().worldPanels, 1);
  EXPECT_EQ(rt->Rect(), (UiRect{-1, -0.5f, 2, 1}));
  EXPECT_TRUE(renderer->RetainedInterfaceList().Empty());  // not on the screen as well
}

}  // namespace
}  // namespace engine::testing
