// The interface's pointer queries name a finger by its id, never by its index in this
// frame's touch list: touch code that passes the loop index asks about another finger.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace engine;
namespace {
class PointerIds : public engine::testing::UiFixture {};
}  // namespace

TEST_F(PointerIds, QueriesTakeFingerIdsNotTouchIndexes) {
  SceneObject* canvas = MakeCanvas("HUD");
  MakeImage(canvas, "card", {}, {200, 200});
  Input::TouchDown(5, Centre());      // index 0, on the card
  Input::TouchDown(2, {100, 100});    // index 1, on the battlefield
  Frame();
  ASSERT_EQ(Input::GetTouch(0).fingerId, 5);
  EXPECT_TRUE(EventSystem::IsPointerOverInterface(Input::GetTouch(0).fingerId));
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(0));  // the index: no such finger
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(2));
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(1));  // index 1 is not finger 1 either

  // The mouse is pointer -1, answered in frames without touches.
  Input::TouchUp(5, Centre());
  Input::TouchUp(2, {100, 100});
  Frame();
  Frame();
  Input::Queue({InputEvent::Type::MouseMove, -1, 0, Centre(), 0});
  Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_TRUE(EventSystem::IsPointerOverInterface(kMousePointerId));
}
