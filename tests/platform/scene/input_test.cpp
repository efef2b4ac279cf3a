/*
 * Drives the static Input interface through whole frames of a World and checks what game code
 * would read in them. Events are queued between steps and take effect when world.Step runs, so the
 * checks on touches, keys and buttons come after the step that applies them. The cases cover a
 * touch's phases, events held for a later frame, and a touch's index as opposed to its finger id.
 */
#include "platform/scene/input.h"

#include <gtest/gtest.h>

#include "platform/scene/world.h"

using namespace engine;

namespace {
// Input's state is static and outlives a test's World, so it is cleared on entry and again on
// exit. Declared before the World, it runs its second reset after the World is gone.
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
  // Both events are already pending here. The release is held back one step, otherwise no frame
  // would show the touch as Began.
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST(Input, EventsStampedForALaterFrameWaitAndTheJournalRecordsFrames) {
  Fresh fresh;
  World world;
  Input::SetJournaling(true);
  // The 2 is the frame this event waits for, while the -1 below means the next step. The mouse
  // press is queued second but applied first, and is journalled as frame 0.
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

TEST(Input, IndexesShiftWhenAFingerLiftsWhileFingerIdsStay) {
  Fresh fresh;
  World world;
  Input::TouchDown(7, {10, 10});
  Input::TouchDown(4, {20, 20});
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 4);
  world.Step(0.016f);
  Input::TouchUp(7, {10, 10});
  world.Step(0.016f);
  world.Step(0.016f);  // finger 7 is gone: finger 4 moves to index 0
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
  ASSERT_NE(Input::FindTouch(4), nullptr);
  EXPECT_EQ(Input::FindTouch(4)->position, Vec2(20, 20));
  EXPECT_EQ(Input::FindTouch(7), nullptr);
  EXPECT_EQ(Input::FindTouch(0), nullptr);  // an index is not a finger id
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);  // out of range: the default touch
  EXPECT_EQ(Input::GetTouch(-1).phase, TouchPhase::Began);
}
