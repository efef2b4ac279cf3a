/*
 * Opens a hidden window with mouseAsFinger off and checks that simulated mouse buttons reach Input
 * without adding touches, while a simulated finger still arrives as one. After each simulated
 * event the window is pumped and the world stepped before Input is read.
 */
#include "platform/window/desktop_window.h"

#include <gtest/gtest.h>

#include "platform/scene/input.h"
#include "platform/scene/world.h"

using namespace engine;

TEST(DesktopWindow, TheMouseCanStayOnlyAMouse) {
  Input::Reset();
  WindowSettings ws;
  ws.width = 400;
  ws.height = 200;
  ws.hidden = true;
  ws.mouseAsFinger = false;
  auto window = DesktopWindow::Open(ws);
  if (!window) GTEST_SKIP() << "no display here (run under xvfb-run)";
  World world;
  world.MakeCurrent();

  window->SimulateMouseButton(100, 50, true);
  window->PumpEvents();
  world.Step(0.016f);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::TouchCount(), 0);  // no finger 0 beside the mouse
  window->SimulateMouseButton(120, 50, false);
  window->PumpEvents();
  world.Step(0.016f);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::TouchCount(), 0);

  // Real fingers are untouched by the switch.
  window->SimulateFinger(55, 0, 0.5f, 0.5f);
  window->PumpEvents();
  world.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 1);
  // The 55 passed in is not the id the game sees: the touch reads 1, even though no mouse finger
  // holds 0 here.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  Input::Reset();
}
