#include "platform/scene/input.h"

#include <gtest/gtest.h>

#include "platform/scene/world.h"

using namespace engine;

namespace {
struct Fresh {
  Fresh() { Input::Reset(); }
  ~Fresh() { Input::Reset(); }
};
}  // namespace

TEST(Input, TouchPhasesAcrossFrames) {
  Fresh fresh;
  World world;
  Input::TouchDown(3, {100, 200});
  world.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::TouchMove(3, {110, 190});
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(10, -10));
  Input::TouchUp(3, {120, 190});
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  world.Step(0.016f);
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST(Input, ATapWithinOneFrameIsSeenAsBeganThenEnded) {
  Fresh fresh;
  World world;
  Input::TouchDown(0, {5, 5});
  Input::TouchUp(0, {5, 5});
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST(Input, EventsStampedForALaterFrameWaitAndTheJournalRecordsFrames) {
  Fresh fresh;
  World world;
  Input::SetJournaling(true);
  Input::Queue({InputEvent::Type::KeyDown, 2, static_cast<int>(Key::F2), {}, 0});
  Input::Queue({InputEvent::Type::MouseDown, -1, 0, {7, 8}, 0});
  world.Step(0.016f);  // frame 0
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetKey(Key::F2));
  world.Step(0.016f);  // frame 1
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  world.Step(0.016f);  // frame 2
  EXPECT_TRUE(Input::GetKeyDown(Key::F2));
  ASSERT_EQ(Input::Journal().size(), 2u);
  EXPECT_EQ(Input::Journal()[0].frame, 0);
  EXPECT_EQ(Input::Journal()[1].frame, 2);
  Input::SetScreenSize(0, 10);  // refused
  EXPECT_EQ(Input::ScreenWidth(), 1280);
}
