// Both split layouts drawn by the GL renderer offscreen while each side drags a shot at once:
// the aim read-outs (power, angle, power line) and the aim guides of both sides are in the
// picture. Needs a display (./test runs under Xvfb).
#include <gtest/gtest.h>

#include <string>

#include "hud/match_hud.h"
#include "platform/scene/input.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/support/offscreen_game.h"

using namespace engine;
using SplitMode = SplitScreenControllerSplitMode;

namespace {

struct DragShot {
  const char* name;
  SplitMode split;
  // Per side: where the finger lands and where it is held, in pixels from the bottom left.
  Vec2 from[2], to[2];
};

class SplitDragScreenshot : public ::testing::TestWithParam<DragShot> {
 protected:
  // The fingers are left down for the picture; the next shot starts with none.
  SplitDragScreenshot() { Input::Reset(); }
  ~SplitDragScreenshot() override { Input::Reset(); }
};

TEST_P(SplitDragScreenshot, BothSidesShowTheirAimWhileDragging) {
  const DragShot& shot = GetParam();
  constexpr int kW = OffscreenGame::kW, kH = OffscreenGame::kH;
  OffscreenGame game(std::string("split_drag_") + shot.name, {kW, kH, shot.split});
  if (!game.SkipReason().empty()) GTEST_SKIP() << game.SkipReason();
  ASSERT_TRUE(game.Started());
  game.Frames(30);
  for (int side = 0; side < 2; ++side) Input::TouchDown(side + 1, shot.from[side]);
  game.Frames(1);
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    for (int side = 0; side < 2; ++side)
      Input::TouchMove(side + 1, shot.from[side] + (shot.to[side] - shot.from[side]) * t);
    game.Frames(1);
  }
  game.Frames(5);  // both fingers still down
  ASSERT_TRUE(game.Capture(std::string("siegeline_split_drag_") + shot.name + ".png"));

  const MatchHud& hud = *MatchHud::instance;
  for (int side = 0; side < 2; ++side) {
    const RectTransform& marker = *hud.aimStartImages[side];
    ASSERT_TRUE(marker.Object().ActiveInHierarchy()) << "side " << side << " shows no aim marker";
    EXPECT_NE(hud.powerTexts[side]->GetText(), "0%") << side;
    // The marker sits where the finger came down, drawn in the aim colour (near white).
    const Vec2 at = marker.ScreenRect().Center();
    EXPECT_NEAR(at.x, shot.from[side].x, 2) << side;
    EXPECT_NEAR(at.y, shot.from[side].y, 2) << side;
    const Rgb pixel = game.At(static_cast<int>(at.x), kH - 1 - static_cast<int>(at.y));
    EXPECT_GT(pixel.r, 200) << "side " << side;
    EXPECT_GT(pixel.g, 200) << "side " << side;
    EXPECT_GT(pixel.b, 200) << "side " << side;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SplitDragScreenshot,
    ::testing::Values(
        // Each pulls back toward its own castle and down as its player sits: side 1's down is
        // up the screen.
        DragShot{"Horizontal", SplitMode::Horizontal, {{800, 250}, {800, 470}}, {{690, 170}, {910, 560}}},
        DragShot{"Vertical", SplitMode::Vertical, {{420, 330}, {860, 330}}, {{300, 250}, {980, 250}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
