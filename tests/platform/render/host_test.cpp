/*
 * Tests the headless desktop host, the path from window events to touches, and the error logged
 * for a PNG that cannot be written. The window test follows one rhythm: simulate an event, pump
 * the window, step the world, then read Input. It skips itself where no window can be opened.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/png_writer.h"
#include "platform/render/renderer.h"
#include "platform/scene/input.h"
#include "platform/window/desktop_host.h"
#include "platform/window/desktop_window.h"

using namespace engine;

TEST(DesktopHost, RunsHeadlessAndReportsAScreenshotItCannotTake) {
  LogCapture log;
  HostOptions o;
  o.headless = true;
  o.frames = 3;
  int built = 0;
  ContactMatrix contacts = ContactMatrix::Nothing();
  contacts.Set(3, 5, true);
  // Run answers like a process exit code: 0 after a good run, 1 when the callback returns false or
  // the screenshot cannot be taken.
  EXPECT_EQ(DesktopHost::Run(o, contacts, [&](Runtime& runtime) {
              ++built;
              EXPECT_STREQ(runtime.GetRenderer().Backend().Name(), "headless");
              EXPECT_EQ(runtime.GetRenderer().ScreenWidth(), 1280);
              EXPECT_TRUE(runtime.Physics().GetLayerCollision(3, 5));
              EXPECT_FALSE(runtime.Physics().GetLayerCollision(3, 3));
              return true;
            }),
            0);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(DesktopHost::Run(o, contacts, [](Runtime&) { return false; }), 1);
  o.screenshotPath = "never.png";
  EXPECT_EQ(DesktopHost::Run(o, contacts, [](Runtime&) { return true; }), 1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Screenshot: the headless renderer has no pixels to save"));
}

TEST(DesktopWindow, TouchesAndTheMouseArriveAsFingersInDrawablePixels) {
  WindowSettings ws;
  ws.width = 400;
  ws.height = 200;
  ws.hidden = true;
  auto window = DesktopWindow::Open(ws);
  if (!window) GTEST_SKIP() << "no display here (run under xvfb-run)";
  World world;
  world.MakeCurrent();
  const float w = static_cast<float>(window->DrawableWidth()), h = static_cast<float>(window->DrawableHeight());

  // Raw ids become small ones counted from 1 in order of arrival, so 987654321 reads as 1 and 42
  // as 2.
  window->SimulateFinger(987654321, 0, 0.25f, 0.25f);
  window->SimulateFinger(42, 0, 0.75f, 0.5f);
  ASSERT_TRUE(window->PumpEvents());
  world.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 0.25f * w);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 0.75f * h);  // origin at the bottom

  window->SimulateFinger(987654321, 2, 0.3f, 0.25f);
  window->PumpEvents();
  world.Step(0.016f);
  // The lifted finger is still listed in the frame that sees it end, so a second frame must pass
  // before the count drops. The other finger keeps id 2 and is not renumbered.
  window->PumpEvents();
  world.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 2);

  // The left button stands in for a finger, id 0.
  window->SimulateFinger(42, 2, 0.75f, 0.5f);
  window->SimulateMouseButton(100, 50, true);
  window->PumpEvents();
  world.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 2);  // finger 2 ends in this frame, the mouse finger begins
  const Touch& mouse = Input::GetTouch(0).fingerId == 0 ? Input::GetTouch(0) : Input::GetTouch(1);
  EXPECT_EQ(mouse.fingerId, 0);
  EXPECT_EQ(mouse.phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // The mouse position is in window units from the top, the touch in drawable pixels from the
  // bottom. With a drawable 400 high, y = 50 gives 400 - 50 * 400 / 200 = 300.
  EXPECT_FLOAT_EQ(mouse.position.y, h - 50 * h / 200);
  window->PumpEvents();
  world.Step(0.016f);
  ASSERT_EQ(Input::TouchCount(), 1);
  window->SimulateMouseButton(100, 50, false);
  window->PumpEvents();
  world.Step(0.016f);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST(PngWriter, AFileThatCannotBeWrittenSaysWhy) {
  LogCapture log;
  // Four bytes fill the single pixel, so the image itself is valid and the path alone makes the
  // write fail.
  EXPECT_FALSE(WritePng("/nonexistent/dir/x.png", 1, 1, {1, 2, 3, 4}));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Screenshot: could not write /nonexistent/dir/x.png: No such file or directory"));
}
