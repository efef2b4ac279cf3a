/*
 * Lays out small trees of interface elements and compares where they land on screen. A test builds
 * a canvas through the fixture, sets anchors, sizes or group options, calls `Frame()` to let the
 * layout run, and then reads rectangles, corners or positions back. Screen values are pixels from
 * the bottom-left. Unless a test changes the screen, it is 1920 x 1080, where one interface unit
 * is one pixel and the centre is (960, 540); the expected numbers build on that. Some tests read
 * values before the next `Frame()` on purpose, to show that a setter takes effect at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// `x` and `y` are the lower-left corner. The tolerance of 0.01 pixel absorbs float rounding from
// scales such as 2 / 3.
void ExpectRect(const UiRect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 0.01f);
  EXPECT_NEAR(r.y, y, 0.01f);
  EXPECT_NEAR(r.width, w, 0.01f);
  EXPECT_NEAR(r.height, h, 0.01f);
}

struct ScreenCase {
  int width, height;
  float match;
  float scale;  // expected screen pixels per interface unit
};

// The fixture is already a `::testing::Test`, so the parameter comes in through
// `WithParamInterface`; `TestWithParam` would bring a second `Test` base.
class RectLayoutAtScreenSize : public UiFixture, public ::testing::WithParamInterface<ScreenCase> {};

// A corner element (anchored top-right, 10 / 20 units in) and a stretched one (the whole
// canvas less a 50 / 25 unit margin) at several screens and scaler settings.
TEST_P(RectLayoutAtScreenSize, CornerAndStretchedElementsFollowTheScaler) {
  const ScreenCase c = GetParam();
  Input::SetScreenSize(c.width, c.height);
  SceneObject* canvas = MakeCanvas("HUD");
  canvas->GetBehaviour<CanvasScaler>()->SetMatchWidthOrHeight(c.match);

  RectTransform* corner = RectTransform::Ensure(*world.CreateObject("Corner", canvas));
  corner->SetAnchors({1, 1}, {1, 1});
  corner->SetPivot({1, 1});
  corner->SetSizeDelta({200, 100});
  corner->SetAnchoredPosition({-10, -20});

  RectTransform* stretched = RectTransform::Ensure(*world.CreateObject("Stretched", canvas));
  stretched->SetAnchors({0, 0}, {1, 1});
  stretched->SetSizeDelta({-100, -50});
  stretched->SetAnchoredPosition({0, 0});
  Frame();

  // The corner element's right edge is 10 units in and it is 200 wide, so its left edge is 210
  // units from the right; its bottom is 20 + 100 = 120 below the top. At 3840 x 2160 with scale 2
  // that is x 3420, y 1920, size 400 x 200. A stretched element's size is the canvas plus its
  // delta, so -100 leaves 50 units on each side.
  const float s = c.scale, w = static_cast<float>(c.width), h = static_cast<float>(c.height);
  ExpectRect(corner->ScreenRect(), w - 210 * s, h - 120 * s, 200 * s, 100 * s);
  ExpectRect(stretched->ScreenRect(), 50 * s, 25 * s, w - 100 * s, h - 50 * s);
  // Under a root canvas the scene object's world position is the pivot's screen pixel.
  Vec3 p = corner->Object().Position();
  EXPECT_NEAR(p.x, w - 10 * s, 0.01f);
  EXPECT_NEAR(p.y, h - 20 * s, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RectLayoutAtScreenSize,
    ::testing::Values(ScreenCase{1920, 1080, 0, 1}, ScreenCase{3840, 2160, 0, 2}, ScreenCase{1280, 720, 0.5f, 2.0f / 3},
                      ScreenCase{2340, 1080, 0, 2340.0f / 1920}, ScreenCase{2340, 1080, 1, 1},
                      // Half way on the log scale: sqrt(1.21875 * 1).
                      ScreenCase{2340, 1080, 0.5f, std::sqrt(2340.0f / 1920)},
                      ScreenCase{1024, 768, 0, 1024.0f / 1920}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
      // One screen size appears with three match values, so the match has to be in the name to
      // keep it unique. It is written as a whole percentage, as in 2340x1080_match50, because a
      // name cannot hold a dot.
      const ScreenCase& c = info.param;
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_match" +
             std::to_string(static_cast<int>(std::lround(c.match * 100)));
    });

using RectLayout = UiFixture;

TEST_F(RectLayout, RotationAndScaleOfTheObjectTurnTheCorners) {
  SceneObject* canvas = MakeCanvas("HUD");
  SceneObject* line = MakeRect(canvas, "PowerLine", {0, 0}, {100, 10});
  RectTransform* rt = line->GetBehaviour<RectTransform>();
  rt->SetPivot({0, 0.5f});
  rt->SetLocalRotation(Quat::Euler({0, 0, 90}));
  rt->SetLocalScale({2, 1, 1});
  Frame();
  Vec2 c[4];
  // The pivot is the middle of the left end and stays at (960, 540). Scale applies before
  // rotation: corner 0 is (0, -5) from the pivot and turns to (5, 0), giving (965, 540); corner 2
  // is (200, 5) and turns to (-5, 200), giving (955, 740).
  rt->GetScreenCorners(c);
  // Turned a quarter about the screen axis: the 200-pixel length now points up.
  EXPECT_NEAR(c[0].x, 965, 0.01f);
  EXPECT_NEAR(c[0].y, 540, 0.01f);
  EXPECT_NEAR(c[2].x, 955, 0.01f);
  EXPECT_NEAR(c[2].y, 740, 0.01f);
  EXPECT_TRUE(rt->ContainsScreenPoint({960, 700}));
  EXPECT_FALSE(rt->ContainsScreenPoint({1100, 545}));

  rt->SetLocalScale({0, 1, 1});  // squashed flat: nothing inside, no division by zero
  EXPECT_FALSE(rt->ContainsScreenPoint({960, 545}));
}

TEST_F(RectLayout, MovingTheObjectOrReparentingItUpdatesTheAnchoredPosition) {
  SceneObject* canvas = MakeCanvas("HUD");
  SceneObject* row = MakeRect(canvas, "Row", {-300, 0}, {600, 200});
  SceneObject* slot = MakeRect(row, "Slot", {50, 0}, {100, 100});
  SceneObject* holder = MakeRect(canvas, "Temp", {300, 200}, {10, 10});
  RectTransform* rt = slot->GetBehaviour<RectTransform>();
  Frame();
  EXPECT_NEAR(rt->ScreenPosition().x, 960 - 300 + 50, 0.01f);

  // A drag puts the slot's world position where the pointer is.
  slot->SetPosition({1000, 600, 0});
  // Read before any `Frame()`: setting the world position rewrites the anchored position at once.
  // The row's centre is at (660, 540), so (1000, 600) becomes (340, 60).
  EXPECT_NEAR(rt->AnchoredPosition().x, 1000 - 660, 0.01f);
  EXPECT_NEAR(rt->AnchoredPosition().y, 60, 0.01f);
  Frame();
  EXPECT_NEAR(rt->ScreenPosition().x, 1000, 0.01f);

  // Moved under another parent keeping its place on screen.
  slot->SetParent(holder);
  Frame();
  EXPECT_NEAR(rt->ScreenPosition().x, 1000, 0.01f);
  EXPECT_NEAR(rt->ScreenPosition().y, 600, 0.01f);
  // The new parent's centre is at x 960 + 300 = 1260, so staying at 1000 on screen takes an
  // anchored x of -260.
  EXPECT_NEAR(rt->AnchoredPosition().x, 1000 - 1260, 0.01f);

  rt->SetScreenPosition({100, 100});
  EXPECT_NEAR(slot->Position().x, 100, 0.01f);
  EXPECT_NEAR(slot->Position().y, 100, 0.01f);
}

TEST_F(RectLayout, SizeWithCurrentAnchorsAndCopiedPlacement) {
  SceneObject* canvas = MakeCanvas("HUD");
  RectTransform* divider = RectTransform::Ensure(*world.CreateObject("Divider", canvas));
  divider->SetAnchors({0.5f, 0}, {0.5f, 1});
  divider->SetSizeDelta({4, 0});
  Frame();
  ExpectRect(divider->ScreenRect(), 958, 0, 4, 1080);
  // The anchors already span the canvas's 1080 units, and the size delta is what is added to that
  // span, so a height of 500 is stored as -580.
  divider->SetSizeWithCurrentAnchors(RectAxis::Vertical, 500);
  EXPECT_NEAR(divider->SizeDelta().y, 500 - 1080, 0.01f);
  EXPECT_NEAR(divider->Height(), 500, 0.01f);
}

TEST_F(RectLayout, NonFiniteValuesAreRefusedWithAWarning) {
  SceneObject* canvas = MakeCanvas("HUD");
  RectTransform* rt = MakeRect(canvas, "Box", {10, 20}, {30, 40})->GetBehaviour<RectTransform>();
  LogCapture log;
  rt->SetAnchoredPosition({NAN, 0});
  rt->SetSizeDelta({INFINITY, 1});
  canvas->GetBehaviour<CanvasScaler>()->SetMatchWidthOrHeight(NAN);
  canvas->GetBehaviour<CanvasScaler>()->SetMatchWidthOrHeight(3);
  // Three non-finite values and the out-of-range 3 make four warnings. A vector with one bad
  // component is refused whole, so the old position and size remain. The match of 3 is finite and
  // is clamped to 1 instead of refused.
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  EXPECT_EQ(rt->AnchoredPosition(), (Vec2{10, 20}));
  EXPECT_EQ(rt->SizeDelta(), (Vec2{30, 40}));
  EXPECT_EQ(canvas->GetBehaviour<CanvasScaler>()->MatchWidthOrHeight(), 1);
}

TEST_F(RectLayout, CameraModeCanvasCoversTheViewport) {
  SceneObject* canvas = MakeCanvas("HUD");
  Canvas* c = canvas->GetBehaviour<Canvas>();
  c->SetRenderMode(CanvasRenderMode::ScreenSpaceCamera);
  c->SetCameraViewport({0.25f, 0, 0.5f, 1});  // a 960 x 1080 column in the middle
  RectTransform* full = RectTransform::Ensure(*world.CreateObject("Full", canvas));
  full->SetAnchors({0, 0}, {1, 1});
  full->SetSizeDelta({0, 0});
  Frame();
  // A quarter of 1920 is the left edge at 480, and half of it is the width of 960.
  ExpectRect(full->ScreenRect(), 480, 0, 960, 1080);
  EXPECT_NEAR(full->Width(), 1920, 0.01f);  // scaled by width: 960 / 1920 pixels per unit

  // Given a camera, the canvas follows its viewport: here fitted to bars above and below.
  Camera* camera = world.CreateObject("Main Camera")->AddBehaviour<Camera>();
  c->SetWorldCamera(camera);
  camera->SetRect({0, 0.125f, 1, 0.75f});
  Frame();
  // The camera's rectangle replaces the fixed viewport: 0.125 * 1080 is 135 and 0.75 * 1080 is
  // 810.
  ExpectRect(full->ScreenRect(), 0, 135, 1920, 810);
  world.Destroy(&camera->Object());
  Frame();
  Frame();
  ExpectRect(full->ScreenRect(), 480, 0, 960, 1080);  // back to the fixed viewport
}

// A root canvas stays fitted to the screen however it was knocked off since the last layout,
// with or without a parent of its own.
TEST_F(RectLayout, ARootCanvasIsFittedAgainAfterAnythingMovesOrReshapesIt) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& canvas, SceneObject& holder)> knock;
    float width, height;  // the screen afterwards
  };
  const Case cases[] = {
      {"moved", [](SceneObject& c, SceneObject&) { c.SetLocalPosition({5, 7, 0}); }, 1920, 1080},
      {"turned and scaled",
       [](SceneObject& c, SceneObject&) {
         c.SetLocalRotation(Quat::Euler({0, 0, 30}));
         c.SetLocalScale({2, 2, 1});
       },
       1920, 1080},
      {"its element reshaped",
       [](SceneObject& c, SceneObject&) { c.GetBehaviour<RectTransform>()->SetSizeDelta({10, 10}); }, 1920, 1080},
      {"its holder moved", [](SceneObject&, SceneObject& h) { h.SetLocalPosition({100, 50, 0}); }, 1920, 1080},
      {"the screen resized", [](SceneObject&, SceneObject&) { Input::SetScreenSize(1280, 720); }, 1280, 720},
  };
  // Each knock runs with the canvas at the top of the scene and again under a holder. Moving the
  // holder cannot affect a canvas that is not under it, so without one that case only checks that
  // nothing changes.
  for (bool held : {false, true})
    for (const Case& c : cases) {
      // Set anew for every case, since the resizing one leaves the screen at 1280 x 720.
      Input::SetScreenSize(1920, 1080);
      SceneObject* holder = world.CreateObject("Holder");
      SceneObject* canvas = MakeCanvas("HUD", 0, held ? holder : nullptr);
      // Keeps one unit equal to one pixel at both screen sizes, so the canvas's size delta can be
      // compared with the screen directly. Scaled to the reference, 1280 x 720 would still measure
      // 1920 x 1080 units.
      canvas->GetBehaviour<CanvasScaler>()->SetScaleMode(UiScaleMode::ConstantPixelSize);
      RectTransform* full = RectTransform::Ensure(*world.CreateObject("Full", canvas));
      full->SetAnchors({0, 0}, {1, 1});
      full->SetSizeDelta({0, 0});
      Frame();
      Frame();
      c.knock(*canvas, *holder);
      Frame();
      const std::string what = std::string(c.name) + (held ? ", held" : "");
      ExpectRect(full->ScreenRect(), 0, 0, c.width, c.height);
      EXPECT_EQ(canvas->GetBehaviour<RectTransform>()->SizeDelta(), (Vec2{c.width, c.height})) << what;
      EXPECT_NEAR(canvas->Position().x, c.width / 2, 1e-3f) << what;
      EXPECT_NEAR(canvas->Position().y, c.height / 2, 1e-3f) << what;
      // Destroying the holder takes a canvas under it along; without that link the two go
      // separately. Otherwise leftovers would join the next case.
      world.Destroy(held ? holder : canvas);
      if (!held) world.Destroy(holder);
      Frame();
    }
}

// ------------------------------------------------------------------ layout groups

TEST_F(RectLayout, HorizontalGroupPlacesChildrenInSiblingOrder) {
  SceneObject* canvas = MakeCanvas("HUD");
  SceneObject* row = MakeRect(canvas, "Row", {0, 0}, {500, 100});
  auto* group = row->AddBehaviour<HorizontalLayoutGroup>();
  group->SetPadding({10, 10, 5, 5});
  group->SetSpacing(20);
  group->SetChildAlignment(UiTextAnchor::MiddleLeft);
  RectTransform* a = MakeRect(row, "A", {300, 300}, {100, 50})->GetBehaviour<RectTransform>();
  RectTransform* hidden = MakeRect(row, "Hidden", {0, 0}, {100, 50})->GetBehaviour<RectTransform>();
  hidden->Object().SetActive(false);
  RectTransform* ignored = MakeRect(row, "Ignored", {0, 0}, {100, 50})->GetBehaviour<RectTransform>();
  ignored->Object().AddBehaviour<LayoutElement>()->SetIgnoreLayout(true);
  RectTransform* b = MakeRect(row, "B", {0, 0}, {60, 80})->GetBehaviour<RectTransform>();
  Frame();
  // Row spans x 710..1210, y 490..590.
  ExpectRect(a->ScreenRect(), 720, 515, 100, 50);
  // `b` follows at 720 + 100 + 20 = 840: the inactive and the ignored child between them take
  // neither width nor spacing. Each child is centred on y 540 at its own height, and the position
  // `a` was made with is overwritten.
  ExpectRect(b->ScreenRect(), 840, 500, 60, 80);

  b->Object().SetSiblingIndex(0);
  group->SetChildControlSize(true, true);
  group->SetChildForceExpand(true, true);
  Frame();
  // Two equal shares of 480 - 20 spacing, full inner height.
  ExpectRect(b->ScreenRect(), 720, 495, 230, 90);
  // The padding leaves 500 - 20 = 480 wide and 100 - 10 = 90 high. Each child gets (480 - 20) / 2
  // = 230, and `b`, now first in sibling order, pushes `a` to 720 + 230 + 20 = 970.
  ExpectRect(a->ScreenRect(), 970, 495, 230, 90);
}

TEST_F(RectLayout, VerticalAndGridGroups) {
  SceneObject* canvas = MakeCanvas("HUD");
  SceneObject* column = MakeRect(canvas, "Column", {0, 0}, {100, 400});
  column->AddBehaviour<VerticalLayoutGroup>()->SetSpacing(10);
  RectTransform* first = MakeRect(column, "1", {0, 0}, {100, 50})->GetBehaviour<RectTransform>();
  RectTransform* second = MakeRect(column, "2", {0, 0}, {100, 50})->GetBehaviour<RectTransform>();

  SceneObject* panel = MakeRect(canvas, "Panel", {0, 0}, {330, 500});
  auto* grid = panel->AddBehaviour<GridLayoutGroup>();
  grid->SetCellSize({100, 100});
  grid->SetSpacing({10, 10});
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(MakeRect(panel, "Cell", {0, 0}, {1, 1})->GetBehaviour<RectTransform>());
  Frame();
  // The column's top edge is at 540 + 200 = 740, so the first child starts at 690 and the second,
  // 10 units lower, at 630.
  ExpectRect(first->ScreenRect(), 910, 690, 100, 50);
  ExpectRect(second->ScreenRect(), 910, 630, 100, 50);
  // Three columns fit 330 units: cells 0-2 in the top row, 3-4 below, from the top-left.
  ExpectRect(cells[0]->ScreenRect(), 795, 690, 100, 100);
  ExpectRect(cells[2]->ScreenRect(), 1015, 690, 100, 100);
  ExpectRect(cells[4]->ScreenRect(), 905, 580, 100, 100);

  grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount, 2);
  grid->SetStartCorner(GridLayoutGroup::Corner::UpperRight);
  Frame();
  // The start corner changes the order within the block of cells, not where the block stands: two
  // columns still fill x 795..1005, now from the right. Cell 4 opens the third row, at 790 - 100 -
  // 2 * 110 = 470.
  ExpectRect(cells[0]->ScreenRect(), 905, 690, 100, 100);
  ExpectRect(cells[1]->ScreenRect(), 795, 690, 100, 100);
  ExpectRect(cells[4]->ScreenRect(), 905, 470, 100, 100);
}

// Moves the first child of a row to the end during its update, the way the loadout slots
// are reordered after a drop.
class Reorder : public Behaviour {
 public:
  void OnUpdate() override {
    if (!armed) return;
    // Cleared before the move so that it happens once; with two children, a second move would
    // restore the old order.
    armed = false;
    Object().GetChild(0)->SetAsLastSibling();
  }
  bool armed = false;
};

TEST_F(RectLayout, ChangesMadeDuringTheFrameAreLaidOutByItsEnd) {
  SceneObject* canvas = MakeCanvas("Loadout");
  SceneObject* row = MakeRect(canvas, "AttSelect", {0, 0}, {400, 100});
  row->AddBehaviour<HorizontalLayoutGroup>();
  RectTransform* a = MakeRect(row, "A", {0, 0}, {100, 100})->GetBehaviour<RectTransform>();
  MakeRect(row, "B", {0, 0}, {100, 100});
  Reorder* reorder = row->AddBehaviour<Reorder>();
  Frame();
  // The row starts at 960 - 200 = 760, so the centre of `A` is at 810 when first and at 910 once
  // `B` stands before it.
  EXPECT_NEAR(a->ScreenPosition().x, 810, 0.01f);
  reorder->armed = true;
  Frame();  // no renderer draws: the render phase lays out all the same
  EXPECT_NEAR(a->ScreenPosition().x, 910, 0.01f);
}

// Scene builders run with creation hooks held until the tree is complete; an element placed
// before its hooks ran must land where it was put, as it does with hooks live.
TEST_F(UiFixture, ElementsPlacedWhileHooksAreHeldLandWhereTheyWerePut) {
  Input::SetScreenSize(1920, 1080);
  auto build = [this](const std::string& name) {
    SceneObject* canvas = MakeCanvas(name);
    RectTransform* corner = RectTransform::Ensure(*world.CreateObject(name + " corner", canvas));
    corner->SetAnchors({1, 1}, {1, 1});
    corner->SetPivot({1, 1});
    corner->SetSizeDelta({200, 100});
    corner->SetAnchoredPosition({-10, -20});
    return corner;
  };
  RectTransform* live = build("Live");
  RectTransform* held = nullptr;
  {
    // The hold lasts to the end of this block, so the whole subtree is built and placed before its
    // hooks run, and they are released before `Frame()`.
    HookHold hold = world.HoldHooks();
    held = build("Held");
  }
  Frame();
  // Both canvases cover the same screen, so one set of numbers serves both: 1920 - 10 - 200 = 1710
  // and 1080 - 20 - 100 = 960.
  ExpectRect(live->ScreenRect(), 1710, 960, 200, 100);
  ExpectRect(held->ScreenRect(), 1710, 960, 200, 100);
  EXPECT_NEAR(held->AnchoredPosition().x, -10, 0.01f);
  EXPECT_NEAR(held->AnchoredPosition().y, -20, 0.01f);
}

}  // namespace
}  // namespace engine::testing
