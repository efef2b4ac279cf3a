// Touch recognition on the real match scene: which side a finger belongs to in each game mode
// and layout, tap against swipe at the threshold, two people aiming at once, fingers that are
// cancelled or lift outside the window, fingers on the interface, and a storm of touches.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hud/floor_selection_ui.h"
#include "input/touch_identifier.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "scenes/battlefield_names.h"
#include "tests/support/match_sandbox.h"
#include "tests/support/test_world.h"

using engine::Input;
using engine::Vec2;
using Mode = GameManagerGameMode;
using Split = SplitScreenControllerSplitMode;

namespace {

constexpr int kW = 1280, kH = 720;  // the headless screen
constexpr int kArchers = 20;

// A point given as fractions of the screen from its bottom-left corner.
Vec2 At(float x, float y) { return {x * kW, y * kH}; }

class Touches : public ::testing::Test {
 protected:
  ~Touches() override {
    world_.reset();
    Input::Reset();
  }

  void Start(Mode mode = Mode::Local, Split split = Split::None) {
    Input::Reset();
    PermanentDataStorage::overrideGameMode = mode;
    PermanentDataStorage::overrideSplitMode = split;
    world_.emplace();
    ASSERT_TRUE(world_->LoadScene(GVar::GameScene));
    world_->Step(2);
    ASSERT_EQ(Input::ScreenWidth(), kW);
    engine::SceneObject* holder = world_->World().FindObject("Touch Identifier");
    ASSERT_NE(holder, nullptr);
    touch_ = holder->GetBehaviour<TouchIdentifier>();
    ASSERT_NE(touch_, nullptr);
  }

  Player& Side(int side) { return *GameManager::instance->players[side]; }
  int Ready(int side) { return Side(side).floorUI->shootersReady[0]; }
  void Step(int frames = 1) { world_->Step(frames); }

  void Down(int finger, Vec2 p) { Input::TouchDown(finger, p); }
  void Move(int finger, Vec2 p) { Input::TouchMove(finger, p); }
  void Up(int finger, Vec2 p) { Input::TouchUp(finger, p); }
  void Cancel(int finger, Vec2 p) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::TouchCancel;
    e.id = finger;
    e.position = p;
    Input::Queue(e);
  }
  // Down, then a move by `offset` in `steps` frames, held there for a frame.
  void DragAndHold(int finger, Vec2 from, Vec2 offset, int steps = 4) {
    Down(finger, from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      Move(finger, from + offset * (static_cast<float>(i) / steps));
      Step();
    }
    Step();
  }

  MatchSandbox sandbox_{"touches"};
  std::optional<TestWorld> world_;
  TouchIdentifier* touch_ = nullptr;
};

// A drag back toward a side's own castle and down: a forward, upward shot.
Vec2 Pull(int side) { return {side == 0 ? -120.0f : 120.0f, -80.0f}; }

// --- which side a finger belongs to -----------------------------------------------------

struct AssignCase {
  const char* name;
  Mode mode;
  Split split;
  Vec2 position;  // pixels from the bottom-left corner
  int side;
};

class Assignment : public Touches, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(Assignment, AFingerBelongsToTheSideOfTheHalfItLandsOn) {
  const AssignCase& c = GetParam();
  Start(c.mode, c.split);
  Down(3, c.position);
  Step();
  ASSERT_EQ(touch_->cTouches.size(), 1u);
  EXPECT_EQ(touch_->cTouches[0].player, c.side);
  EXPECT_EQ(touch_->cTouches[0].fingerId, 3);
  // The side is fixed where the finger came down, wherever it goes then.
  Move(3, {kW - c.position.x, kH - c.position.y});
  Step();
  ASSERT_EQ(touch_->cTouches.size(), 1u);
  EXPECT_EQ(touch_->cTouches[0].player, c.side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Assignment,
    ::testing::Values(AssignCase{"LocalLeftHalf", Mode::Local, Split::None, At(0.3f, 0.5f), 0},
                      AssignCase{"LocalRightHalf", Mode::Local, Split::None, At(0.7f, 0.5f), 1},
                      AssignCase{"LocalOnTheCentreLine", Mode::Local, Split::None, {kW / 2, kH * 0.5f}, 0},
                      AssignCase{"LocalJustRightOfTheCentreLine", Mode::Local, Split::None, {kW / 2 + 0.5f, kH * 0.5f}, 1},
                      AssignCase{"LocalSideBySideRightHalf", Mode::Local, Split::Vertical, At(0.7f, 0.5f), 1},
                      AssignCase{"LocalStackedUpperHalf", Mode::Local, Split::Horizontal, At(0.7f, 0.7f), 1},
                      AssignCase{"LocalStackedLowerRight", Mode::Local, Split::Horizontal, At(0.7f, 0.42f), 0},
                      AssignCase{"SingleplayerRightHalf", Mode::Singleplayer, Split::None, At(0.7f, 0.5f), 0},
                      AssignCase{"OnlineStackedUpperHalf", Mode::Online, Split::Horizontal, At(0.7f, 0.7f), 0}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST_F(Touches, InTheStackedLayoutSide1sDragReachesItsSideUpsideDown) {
  Start(Mode::Local, Split::Horizontal);
  // The divider covers the centre line on screen; the line itself is the lower half's.
  EXPECT_EQ(TouchIdentifier::GetPlayerFromPos({kW * 0.3f, kH / 2}), 0);
  EXPECT_EQ(TouchIdentifier::GetPlayerFromPos({kW * 0.3f, kH / 2 + 0.5f}), 1);
  DragAndHold(1, At(0.5f, 0.8f), {-100, 100});
  ASSERT_TRUE(touch_->swipeActive[1]);
  Up(1, At(0.5f, 0.8f) + Vec2{-100, 100});
  Step();
  // Toward the top of the screen is toward side 1's own edge: a pull that fires.
  EXPECT_EQ(Ready(1), 0);
}

// --- tap or swipe -----------------------------------------------------------------------

struct ThresholdCase {
  const char* name;
  float pixels;  // how far the finger moved, along x on a 1280-wide screen
  bool swipe;
};

class Threshold : public Touches, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(Threshold, OnlyADragLongerThanTheMinimumIsASwipeAndFires) {
  const ThresholdCase& c = GetParam();
  Start();
  ASSERT_FLOAT_EQ(c.pixels == 32 ? 32.0f / kW : GVar::minimumSwipeLength, GVar::minimumSwipeLength);
  const Vec2 from = At(0.3f, 0.6f), to = from + Vec2{-c.pixels, 0};
  DragAndHold(1, from, {-c.pixels, 0});
  EXPECT_EQ(touch_->swipeActive[0], c.swipe);
  Up(1, to);
  Step();
  EXPECT_FALSE(touch_->swipeActive[0]);
  EXPECT_TRUE(touch_->cTouches.empty());
  EXPECT_EQ(Ready(0), c.swipe ? 0 : kArchers);
}

INSTANTIATE_TEST_SUITE_P(Cases, Threshold,
                         ::testing::Values(ThresholdCase{"ExactlyTheMinimumIsATap", 32, false},
                                           ThresholdCase{"APixelMoreIsASwipe", 33, true},
                                           ThresholdCase{"NoMoveIsATap", 0, false}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST_F(Touches, ASwipeBroughtBackToItsStartEndsAsATapAndFiresNothing) {
  Start();
  const Vec2 from = At(0.3f, 0.6f);
  DragAndHold(1, from, Pull(0));
  ASSERT_TRUE(touch_->swipeActive[0]);
  Move(1, from + Vec2{4, 0});
  Step();
  EXPECT_FALSE(touch_->swipeActive[0]);
  Up(1, from + Vec2{4, 0});
  Step();
  EXPECT_EQ(Ready(0), kArchers);
}

// --- two people at once -----------------------------------------------------------------

TEST_F(Touches, TwoFingersOnTwoHalvesAimAndFireBothSidesAtOnce) {
  Start(Mode::Local);
  const Vec2 left = At(0.3f, 0.6f), right = At(0.7f, 0.6f);
  Down(1, left);
  Down(2, right);
  Step();
  for (int i = 1; i <= 4; ++i) {
    Move(1, left + Pull(0) * (i / 4.0f));
    Move(2, right + Pull(1) * (i / 4.0f));
    Step();
  }
  ASSERT_EQ(touch_->cTouches.size(), 2u);
  EXPECT_TRUE(touch_->swipeActive[0]);
  EXPECT_TRUE(touch_->swipeActive[1]);
  Up(1, left + Pull(0));
  Up(2, right + Pull(1));
  Step();
  EXPECT_EQ(Ready(0), 0);
  EXPECT_EQ(Ready(1), 0);
  Step(30);
  EXPECT_EQ(Side(0).projectilesFired, kArchers);
  EXPECT_EQ(Side(1).projectilesFired, kArchers);
}

// --- fingers that do not end normally ---------------------------------------------------

TEST_F(Touches, ACancelledSwipeFiresNothingAndItsFingerIdLaterServesTheOtherSideAlone) {
  Start(Mode::Local);
  const Vec2 left = At(0.3f, 0.6f), right = At(0.7f, 0.6f);
  DragAndHold(1, left, Pull(0));
  ASSERT_TRUE(touch_->swipeActive[0]);
  Cancel(1, left + Pull(0));
  Step();
  EXPECT_FALSE(touch_->swipeActive[0]);
  EXPECT_TRUE(touch_->cTouches.empty());
  EXPECT_EQ(Ready(0), kArchers);

  DragAndHold(1, right, Pull(1));
  EXPECT_FALSE(touch_->swipeActive[0]);
  EXPECT_TRUE(touch_->swipeActive[1]);
  Up(1, right + Pull(1));
  Step(30);
  EXPECT_EQ(Ready(0), kArchers);
  EXPECT_EQ(Side(0).projectilesFired, 0);
  EXPECT_EQ(Side(1).projectilesFired, kArchers);
}

TEST_F(Touches, AFingerLiftedOutsideTheWindowEndsItsSwipeOnce) {
  Start(Mode::Local);
  const Vec2 from = At(0.1f, 0.5f);
  DragAndHold(1, from, {-100, -60});
  ASSERT_TRUE(touch_->swipeActive[0]);
  const Vec2 outside{-300, -200};
  Move(1, outside);
  Step();
  Up(1, outside);
  Step();
  EXPECT_FALSE(touch_->swipeActive[0]);
  EXPECT_TRUE(touch_->cTouches.empty());
  EXPECT_EQ(Ready(0), 0);
  Step(60);
  EXPECT_EQ(Side(0).projectilesFired, kArchers);
}

TEST_F(Touches, AFingerWhoseIdComesDownAgainUnseenIsDroppedWithoutFiring) {
  Start(Mode::Local);
  DragAndHold(1, At(0.3f, 0.6f), Pull(0));
  ASSERT_TRUE(touch_->swipeActive[0]);
  // The platform lost the lift (a backend that reports no cancel): the id is down again.
  touch_->cTouches[0].fingerId = 7;
  Up(1, At(0.3f, 0.6f));
  Step();
  Down(7, At(0.7f, 0.6f));
  Step();
  ASSERT_EQ(touch_->cTouches.size(), 1u);
  EXPECT_EQ(touch_->cTouches[0].player, 1);
  EXPECT_FALSE(touch_->swipeActive[0]);
  EXPECT_EQ(Ready(0), kArchers);
}

// --- the interface keeps its own touches ------------------------------------------------

TEST_F(Touches, AFingerOnAFloorButtonIsTheInterfacesNotTheAimsAndTheFloorIsSelected) {
  Start(Mode::Local);
  engine::SceneObject* button =
      world_->World().FindObject("P1 Interface")->Find(std::string(BattlefieldNames::kFloorSelectionPath) + "/Floor 1 Button");
  ASSERT_NE(button, nullptr);
  const Vec2 on = button->GetBehaviour<engine::RectTransform>()->ScreenRect().Center();
  Down(1, on);
  Step();
  EXPECT_TRUE(touch_->cTouches.empty());
  Move(1, on + Vec2{-200, 0});
  Step();
  EXPECT_FALSE(touch_->swipeActive[0]);
  Up(1, on + Vec2{-200, 0});
  Step();
  EXPECT_EQ(Ready(0), kArchers);
}

// --- a storm --------------------------------------------------------------------------

TEST_F(Touches, ThreeFingersDownAtOnceAreAPalmAndAreDroppedAfterTheirTouchStart) {
  Start(Mode::Local);
  for (int f = 1; f <= 3; ++f) Down(f, At(0.1f * f, 0.6f));
  Step();
  EXPECT_EQ(touch_->cTouches.size(), 3u);
  Step();
  EXPECT_TRUE(touch_->cTouches.empty());
  // Still down, never picked up again: their drags aim nothing.
  for (int f = 1; f <= 3; ++f) Move(f, At(0.1f * f, 0.6f) + Pull(0));
  Step();
  EXPECT_FALSE(touch_->swipeActive[0]);
  for (int f = 1; f <= 3; ++f) Up(f, At(0.1f * f, 0.6f) + Pull(0));
  Step();
  EXPECT_EQ(Ready(0), kArchers);
}

TEST_F(Touches, AStormOfFingersEndsCleanlyWithAtMostOneVolleyPerSide) {
  Start(Mode::Local);
  constexpr int kFingers = 300;
  auto spot = [](int f, int round) {
    return Vec2{static_cast<float>((f * 91 + round * 211) % kW), static_cast<float>((f * 17 + round * 97) % kH)};
  };
  for (int f = 0; f < kFingers; ++f) Down(100 + f, spot(f, 0));
  Step();
  for (int round = 1; round <= 5; ++round) {
    for (int f = 0; f < kFingers; ++f) Move(100 + f, spot(f, round));
    Step();
  }
  for (int f = 0; f < kFingers; f += 2) Cancel(100 + f, spot(f, 5));
  for (int f = 1; f < kFingers; f += 2) Up(100 + f, {-5, kH + 5.0f});
  Step(2);
  EXPECT_TRUE(touch_->cTouches.empty());
  EXPECT_FALSE(touch_->swipeActive[0]);
  EXPECT_FALSE(touch_->swipeActive[1]);
  Step(60);
  EXPECT_LE(Side(0).projectilesFired, kArchers);
  EXPECT_LE(Side(1).projectilesFired, kArchers);
}

TEST_F(Touches, FingersPutDownOneAfterAnotherAreAllFollowed) {
  Start(Mode::Local);
  for (int f = 1; f <= 12; ++f) {
    Down(f, At(0.05f + 0.075f * f, 0.6f));
    // Far enough apart that no three of them look like a palm.
    Step(10);
  }
  EXPECT_EQ(touch_->cTouches.size(), 12u);
  for (int f = 1; f <= 12; ++f) Up(f, At(0.05f + 0.075f * f, 0.6f));
  Step();
  EXPECT_TRUE(touch_->cTouches.empty());
}

}  // namespace
