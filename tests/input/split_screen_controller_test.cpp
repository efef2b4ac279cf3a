// The split-screen controller in "GameScene": the override, the three layouts, the 16:9 fit
// of the single view, the castles and followers of the side-by-side layout, the terrain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/follow_target.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "hud/match_hud.h"
#include "input/split_screen_controller.h"
#include "match/morale_manager.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "scenes/battlefield_names.h"
#include "tests/hud/hud_world.h"

using namespace engine;
using SplitMode = SplitScreenControllerSplitMode;

namespace {

class SplitScreen : public HudWorld {
 protected:
  // Children are found by their order in the scene: 0 carries the reference camera, 1 is the
  // horizontal rig, 2 the vertical rig with one follower per side, and 3 is shown for the
  // horizontal layout and for a single view that needs bars. Moving a child breaks the tests that
  // use these numbers.
  SceneObject& Rig(int child) { return *SplitScreenController::instance->Object().GetChild(child); }
  // Looked up on each call and not stored, since a test may start the scene more than once.
  Camera& MainCamera() { return *world_->World().FindObject(BattlefieldNames::kMainCamera)->GetBehaviour<Camera>(); }
  float GroundScaleX() { return world_->World().FindObject(BattlefieldNames::kTerrain)->GetChild(0)->LocalScale().x; }
};

TEST_F(SplitScreen, TheOverrideIsWrittenAtTheFirstFrameAndUnsetKeepsTheScenes) {
  PermanentDataStorage::overrideSplitMode = SplitMode::Vertical;
  Start();
  EXPECT_EQ(SplitScreenController::instance->splitMode, SplitMode::Vertical);
  // The second start must fall back to the scene's own None. This also shows that the Vertical
  // written by the first start does not carry over.
  PermanentDataStorage::overrideSplitMode = SplitMode::Unset;
  Start();
  EXPECT_EQ(SplitScreenController::instance->splitMode, SplitMode::None);
}

TEST_F(SplitScreen, VerticalMovesTheCastlesOutGivesEachSideItsFollowerAndStretchesTheTerrain) {
  Start();
  // Plain numbers taken from the undivided layout, so they remain usable as the baseline after the
  // scene is started again below.
  const float x0 = Side(0).Object().Position().x, x1 = Side(1).Object().Position().x;
  EXPECT_EQ(Side(0).followTarget, nullptr);
  EXPECT_FLOAT_EQ(GroundScaleX(), 1);
  PermanentDataStorage::overrideSplitMode = SplitMode::Vertical;
  Start();
  // Side 0 stands on the left and side 1 on the right, so opposite signs move both outwards, 10
  // units further apart in total.
  EXPECT_FLOAT_EQ(Side(0).Object().Position().x, x0 - 5);
  EXPECT_FLOAT_EQ(Side(1).Object().Position().x, x1 + 5);
  EXPECT_TRUE(Rig(2).ActiveSelf());
  EXPECT_FALSE(Rig(1).ActiveSelf());
  for (int side = 0; side < 2; ++side) {
    ASSERT_NE(Side(side).followTarget, nullptr);
    // The vertical rig's children are in side order: child 0 follows for side 0, child 1 for side
    // 1.
    EXPECT_EQ(&Side(side).followTarget->Object(), Rig(2).GetChild(side));
  }
  // About 1.135. The numerator exceeds the denominator by 10, the same distance by which the
  // castles moved apart.
  EXPECT_FLOAT_EQ(GroundScaleX(), 84.0f / 74.0f);
  RectTransform* divider = SplitScreenController::instance->splitRect;
  // The divider is the HUD's first child, which the single-view test below looks up by the same
  // index and expects to be off.
  ASSERT_EQ(divider, MatchHud::instance->Object().GetChild(0)->GetBehaviour<RectTransform>());
  EXPECT_TRUE(divider->Object().ActiveSelf());
  // Both anchors sit at half the width, one at the bottom and one at the top, so the divider runs
  // the full height along the centre line and is 4 wide.
  EXPECT_EQ(divider->AnchorMin(), (Vec2{0.5f, 0}));
  EXPECT_EQ(divider->AnchorMax(), (Vec2{0.5f, 1}));
  EXPECT_EQ(divider->SizeDelta(), (Vec2{4, 0}));
}

TEST_F(SplitScreen, HorizontalActivatesItsRig) {
  PermanentDataStorage::overrideSplitMode = SplitMode::Horizontal;
  Start();
  EXPECT_TRUE(Rig(1).ActiveSelf());
  EXPECT_FALSE(Rig(2).ActiveSelf());
  EXPECT_TRUE(Rig(3).ActiveSelf());
  // Followers and the stretched terrain belong to the vertical layout; here both stay as in the
  // undivided one.
  EXPECT_EQ(Side(0).followTarget, nullptr);
  EXPECT_FLOAT_EQ(GroundScaleX(), 1);
}

// Side 1's read-outs in the upside-down half: the angle is the elevation its shot takes (the
// drag arrives turned over by the input), the power line lies along the finger on the screen.
struct AimCase {
  const char* name;
  int side;
  // Side 1 sits across the screen, so its y is reversed against the screen: (0.866, -0.5) means
  // that the finger went right and up.
  Vec2 drag;  // as the side's Player receives it
  const char* angle;
  // As atan2 gives it, between -180 and 180, so side 0's drag to the lower left reads -150 and not
  // 210.
  float lineDegrees;  // the power line's turn on the screen
};

class HorizontalAim : public SplitScreen, public ::testing::WithParamInterface<AimCase> {};

TEST_P(HorizontalAim, ReadOutsFollowTheDrag) {
  const AimCase c = GetParam();
  PermanentDataStorage::overrideSplitMode = SplitMode::Horizontal;
  Start();
  MatchHud& hud = *MatchHud::instance;
  hud.SetAimVisuals(c.side, {400, 300}, c.drag * 200, 11);
  // The text is worked out from the drag as received. Back and down therefore reads 30° for either
  // side, even though side 1's line rises on the screen.
  EXPECT_EQ(hud.angleTexts[c.side]->GetText(), c.angle);
  EXPECT_EQ(hud.powerTexts[c.side]->GetText(), "100%");
  EXPECT_NEAR(hud.aimPowerLine[c.side]->Width(), 200, 1e-3f);
  // The line's far end, from the marker, on the screen: where the finger went.
  const Vec3 along = hud.aimPowerLine[c.side]->LocalRotation() * Vec3{c.side ? 1.0f : -1.0f, 0, 0};
  // Side 1's drag is turned back into screen terms by flipping y alone. The line itself extends
  // from the marker along its local -x for side 0 and +x for side 1, which is why the vector above
  // depends on the side.
  const Vec2 finger = c.side ? Vec2{c.drag.x, -c.drag.y} : c.drag;
  EXPECT_NEAR(along.x, finger.x, 1e-4f);
  EXPECT_NEAR(along.y, finger.y, 1e-4f);
  EXPECT_NEAR(std::atan2(along.y, along.x) * 57.2957795f, c.lineDegrees, 1e-2f);
}

// A straight-back case for side 0 would lie at 180 degrees, where the slightest negative y makes
// atan2 jump to -180 and the comparison in degrees fail.
INSTANTIATE_TEST_SUITE_P(
    Drags, HorizontalAim,
    ::testing::Values(AimCase{"SideZeroBackAndDown", 0, {-0.8660254f, -0.5f}, "30°", -150},
                      AimCase{"SideZeroBackAndUp", 0, {-0.8660254f, 0.5f}, "-30°", 150},
                      // Pulled back and down from side 1's seat: up the screen, a rising shot.
                      AimCase{"SideOneBackAndDown", 1, {0.8660254f, -0.5f}, "30°", 30},
                      AimCase{"SideOneBackAndUp", 1, {0.8660254f, 0.5f}, "-30°", -30},
                      AimCase{"SideOneStraightBack", 1, {1, 0}, "0°", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitScreen, HorizontalTurnsSideOnesReadOutsToItsSeat) {
  PermanentDataStorage::overrideSplitMode = SplitMode::Horizontal;
  Start();
  const MatchHud& hud = *MatchHud::instance;
  for (int side = 0; side < 2; ++side) {
    // A half turn sends the up vector to (0, -1, 0), so the sign of y tells whether the text is
    // upright or turned.
    const Vec3 up = hud.powerTexts[side]->Object().LocalRotation() * Vec3{0, 1, 0};
    EXPECT_NEAR(up.y, side ? -1 : 1, 1e-4f) << side;
    // Power above the marker and angle below, as each player sits.
    const float power = hud.powerTexts[side]->Object().GetBehaviour<RectTransform>()->AnchoredPosition().y;
    // The position is measured in screen directions and does not turn with the text. For the
    // player sitting opposite, above the marker means a lower y, hence the flipped sign for side
    // 1.
    EXPECT_GT(power * (side ? -1 : 1), 0) << side;
  }
}

// Each side's floor and card panels, and its bars, fill its own half; side 1's are turned
// half round, so its rows sit along the top edge, read from across the screen.
TEST_F(SplitScreen, HorizontalPutsEachSidesPanelsInItsHalfTurnedToItsSeat) {
  PermanentDataStorage::overrideSplitMode = SplitMode::Horizontal;
  Start();
  world_->Step();
  const float h = static_cast<float>(Input::ScreenHeight());
  for (int side = 0; side < 2; ++side) {
    const Player& p = Side(side);
    // The bar's parent groups it with its name label; the panel that fills half the screen is one
    // level further up.
    SceneObject* status = MatchHud::instance->playerHealthBars[side]->Object().Parent()->Parent();
    SceneObject* morale = MoraleManager::instance->playerMoraleBars[side]->Object().Parent()->Parent();
    for (SceneObject* panelObject : {p.floorUI->Object().Parent(), p.cardUI->Object().Parent(), status, morale}) {
      SceneObject& panel = *panelObject;
      auto* rt = panel.GetBehaviour<RectTransform>();
      const UiRect r = rt->ScreenRect();
      // y counts from the bottom. On a screen 720 high, side 0's panels span 0 to 360 and side 1's
      // span 360 to 720, give or take a pixel.
      EXPECT_NEAR(r.y, side ? h / 2 : 0, 1) << panel.Name() << " of side " << side;
      EXPECT_NEAR(r.height, h / 2, 1) << panel.Name() << " of side " << side;
      const Vec3 up = rt->LocalRotation() * Vec3{0, 1, 0};
      EXPECT_NEAR(up.y, side ? -1 : 1, 1e-4f) << panel.Name() << " of side " << side;
    }
    // The rows: side 0's along the bottom edge, side 1's along the top.
    const UiRect row = p.floorUI->Object().GetBehaviour<RectTransform>()->ScreenRect();
    // The row must begin in the lowest tenth of the screen for side 0 and end in the highest tenth
    // for side 1: below 72 or above 648 at a height of 720.
    if (side == 0) EXPECT_LT(row.y, h * 0.1f);
    else EXPECT_GT(row.y + row.height, h * 0.9f);
  }
}

// A tap on a card slot, upright or turned, plays that side's card.
TEST_F(SplitScreen, HorizontalATapOnEachSidesSlotPlaysItsCard) {
  PermanentDataStorage::overrideSplitMode = SplitMode::Horizontal;
  Start();
  world_->Step();
  for (int side = 0; side < 2; ++side) {
    CardUI& hand = *Side(side).cardUI;
    hand.RefreshCooldowns();
    // Both counts are copied before the tap, so the checks can show that one card left this hand
    // and none left the other.
    const int32_t mine = hand.reserves[2], theirs = Side(1 - side).cardUI->reserves[2];
    const Vec2 at = hand.Object().GetChild(2)->GetBehaviour<RectTransform>()->ScreenRect().Center();
    // Checks in both directions that the slot lies in its owner's half: the upper one for side 1,
    // the lower one for side 0.
    EXPECT_EQ(at.y > Input::ScreenHeight() / 2.0f, side == 1);
    Input::TouchDown(0, at);
    world_->Step();
    Input::TouchUp(0, at);
    world_->Step();
    EXPECT_EQ(hand.reserves[2], mine - 1) << "side " << side;
    EXPECT_EQ(Side(1 - side).cardUI->reserves[2], theirs) << "side " << side;
  }
}

// The placement a panel takes from its placeholder, field by field.
TEST_F(SplitScreen, CopyRectTransformValuesTakesEveryPlacementField) {
  Start();
  SceneObject* hud = &MatchHud::instance->Object();
  // Both objects hang under the same parent, so equal fields must also give equal screen
  // rectangles, which the last check relies on.
  auto* from = RectTransform::Ensure(*world_->World().CreateObject("From", hud));
  auto* to = RectTransform::Ensure(*world_->World().CreateObject("To", hud));
  // The values differ between fields and mostly between x and y, so a field that is skipped or
  // mixed up with another shows up below.
  from->SetAnchors({0.1f, 0.2f}, {0.4f, 0.3f});
  from->SetSizeDelta({101, 40});
  from->SetPivot({0.25f, 0.75f});
  from->SetLocalRotation(Quat::Euler({0, 0, 180}));
  from->SetLocalScale({0.5f, 0.5f, 1});
  from->SetAnchoredPosition({30, -5});
  SplitScreenController::CopyRectTransformValues(*to, *from);
  EXPECT_EQ(to->AnchorMin(), from->AnchorMin());
  EXPECT_EQ(to->AnchorMax(), from->AnchorMax());
  EXPECT_EQ(to->SizeDelta(), from->SizeDelta());
  EXPECT_EQ(to->Pivot(), from->Pivot());
  EXPECT_EQ(to->AnchoredPosition(), from->AnchoredPosition());
  EXPECT_EQ(to->LocalScale(), from->LocalScale());
  // A half turn takes (1, 0, 0) to (-1, 0, 0). Testing a turned vector avoids comparing
  // quaternions, where opposite signs mean the same rotation.
  const Vec3 a = to->LocalRotation() * Vec3{1, 0, 0};
  EXPECT_NEAR(a.x, -1, 1e-4f);
  EXPECT_EQ(to->ScreenRect(), from->ScreenRect());
}

struct Screen {
  const char* name;
  int width, height;
  SplitMode mode;
  // In fractions of the screen: left, bottom, width, height.
  ViewportRect viewport;
  bool bars;
  // 0 scales the interface by the screen's width, 1 by its height. The screen wider than 16:9
  // beyond the tolerance expects 1, the others 0.
  float match;  // the controller's own scaler
};

class SingleView : public SplitScreen, public ::testing::WithParamInterface<Screen> {};

TEST_P(SingleView, FitsTheViewTo16By9) {
  const Screen s = GetParam();
  Load();
  // Size and mode are written after loading but before the step below, so that the frame which
  // fits the view already sees them.
  Input::SetScreenSize(s.width, s.height);
  SplitScreenController::instance->splitMode = s.mode;
  world_->Step();
  const ViewportRect v = MainCamera().Rect();
  EXPECT_NEAR(v.x, s.viewport.x, 1e-3f);
  EXPECT_NEAR(v.y, s.viewport.y, 1e-3f);
  EXPECT_NEAR(v.width, s.viewport.width, 1e-3f);
  EXPECT_NEAR(v.height, s.viewport.height, 1e-3f);
  EXPECT_EQ(Rig(3).ActiveSelf(), s.bars);
  EXPECT_FALSE(Rig(1).ActiveSelf());
  EXPECT_FALSE(Rig(2).ActiveSelf());
  EXPECT_FALSE(MatchHud::instance->Object().GetChild(0)->ActiveSelf()) << "no divider in a single view";
  EXPECT_FLOAT_EQ(SplitScreenController::instance->Object().GetBehaviour<CanvasScaler>()->MatchWidthOrHeight(), s.match);
  // The main camera has to take over what it draws and how it clears from the camera under rig 0,
  // whichever screen is used.
  const Camera& reference = *Rig(0).GetChild(0)->GetBehaviour<Camera>();
  EXPECT_EQ(MainCamera().CullingMask(), reference.CullingMask());
  EXPECT_EQ(MainCamera().ClearFlags(), reference.ClearFlags());
}

// The wide phone fits 1080 * 16 / 9 = 1920 of its 2340 pixels: width 0.8205, with half of the
// remainder, 0.0897, on the left. At 1024 x 768 the view is 576 high, so 0.75 with 0.125 below. A
// width of 1930 is about half a percent too wide, which still counts as 16:9 and gets the full
// view without bars.
INSTANTIATE_TEST_SUITE_P(
    Screens, SingleView,
    ::testing::Values(Screen{"Exactly16By9", 1920, 1080, SplitMode::None, {0, 0, 1, 1}, false, 0},
                      Screen{"UnsetIsNone", 1920, 1080, SplitMode::Unset, {0, 0, 1, 1}, false, 0},
                      Screen{"JustWithinTheTolerance", 1930, 1080, SplitMode::None, {0, 0, 1, 1}, false, 0},
                      Screen{"WidePhone", 2340, 1080, SplitMode::None, {0.0897f, 0, 0.8205f, 1}, true, 1},
                      Screen{"FourByThree", 1024, 768, SplitMode::None, {0, 0.125f, 1, 0.75f}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitScreen, ASecondControllerRemovesItselfAndTheFirstStays) {
  Start();
  SplitScreenController* first = SplitScreenController::instance;
  // The newcomer must leave the shared instance pointer alone, both when it is added and when it
  // goes. After one step its whole object is gone, not just the component.
  world_->World().CreateObject("Second Split")->AddBehaviour<SplitScreenController>();
  world_->Step();
  EXPECT_EQ(SplitScreenController::instance, first);
  EXPECT_EQ(world_->World().FindObject("Second Split"), nullptr);
}

}  // namespace
