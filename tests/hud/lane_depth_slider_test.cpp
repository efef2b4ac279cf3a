// The lane depth slider: three settings, the marker line's depth and colours, the snap on release.
#include <gtest/gtest.h>

#include <string>

#include "hud/lane_depth_slider.h"
#include "platform/render/line_renderer.h"
#include "platform/ui/slider.h"
#include "tests/hud/hud_world.h"

using namespace engine;

namespace {

struct Release {
  const char* name;
  float at;         // where the drag ends
  float snapped;    // where the slider settles
  float lineDepth;  // the marker line's z
};

class LaneDepthSliderTest : public HudWorld {};

class LaneDepthRelease : public HudWorld, public ::testing::WithParamInterface<Release> {};

TEST_P(LaneDepthRelease, SnapsToTheNearestSettingAndMovesTheLine) {
  const Release r = GetParam();
  Start();
  LaneDepthSlider& lane = *LaneDepthSlider::instance;
  // The calls follow a real drag: the value is set while the drag is active, and the release is
  // what snaps it to a setting.
  lane.I_DragActive(true);
  lane.laneTargetSlider->SetValue(r.at);  // the drag reports each change
  lane.I_DragActive(false);
  EXPECT_FLOAT_EQ(lane.laneTargetSlider->Value(), r.snapped);
  EXPECT_FLOAT_EQ(lane.laneTargetLineInstance->Position().z, r.lineDepth);
  // Only the depth may move; the height stays at the one the line started with.
  EXPECT_FLOAT_EQ(lane.laneTargetLineInstance->Position().y, lane.lineStartPos.y);
}

// The settings 0, 50 and 100 place the line at z 2, 0 and -2. 30 lies 20 from the middle and 30
// from the far end, so it settles at 50. The values 25 and 75 are equally far from two settings,
// and both ties go to the middle.
INSTANTIATE_TEST_SUITE_P(Releases, LaneDepthRelease,
                         ::testing::Values(Release{"ThirtyToMiddle", 30, 50, 0}, Release{"EightyToNear", 80, 100, -2},
                                           Release{"TenToFar", 10, 0, 2},
                                           Release{"SeventyFiveHalfGoesToMiddle", 75, 50, 0},
                                           Release{"TwentyFiveHalfGoesToMiddle", 25, 50, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaneDepthSliderTest, LaneLineStartsInTheMiddleWithItsRestingColoursAndLightsUpWhileDragged) {
  Start();
  LaneDepthSlider& lane = *LaneDepthSlider::instance;
  ASSERT_NE(lane.lineTargetRenderer, nullptr);
  EXPECT_FLOAT_EQ(lane.laneTargetLineInstance->Position().z, 0);
  // Reads the gradient afresh on each call, at its end point 1, so the checks can follow it across
  // the drag.
  const auto shown = [&] { return lane.lineTargetRenderer->ColorGradient().Evaluate(1); };
  EXPECT_EQ(shown(), lane.deactiveColor.Evaluate(1));
  lane.I_DragActive(true);
  EXPECT_EQ(shown(), lane.activeColor.Evaluate(1));
  lane.I_DragActive(false);  // released where it was: no change reported, resting colours
  EXPECT_EQ(shown(), lane.deactiveColor.Evaluate(1));
}

TEST_F(LaneDepthSliderTest, ASecondLaneSliderRemovesItself) {
  Start();
  LaneDepthSlider* first = LaneDepthSlider::instance;
  SceneObject* copy = world_->World().CreateObject("Second Slider");
  copy->AddBehaviour<LaneDepthSlider>();
  // The second slider starts in this frame; its object must be gone from the world afterwards,
  // with the instance still the first.
  world_->Step();
  EXPECT_EQ(LaneDepthSlider::instance, first);
  EXPECT_EQ(world_->World().FindObject("Second Slider"), nullptr);
}

}  // namespace
