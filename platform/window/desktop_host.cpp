#include "platform/window/desktop_host.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/application.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/window/desktop_window.h"
#include "platform/window/frame_pacer.h"

namespace engine {
namespace {

// The runtime the host's window (or its absence) calls for. Screenshots and headless runs
// stay silent without asking for a sound device.
RuntimeOptions HostRuntimeOptions(const HostOptions& options, const DesktopWindow* window,
                                  const ContactMatrix& contacts) {
  const bool screenshot = !options.screenshotPath.empty();
  RuntimeOptions r;
  r.contacts = contacts;
  r.width = options.width;
  r.height = options.height;
  if (window) {
    r.render = screenshot ? RenderChoice::GlOffscreen : RenderChoice::GlWindow;
    // A screenshot is taken at the requested size, whatever the window manager made of it.
    if (!screenshot) {
      r.width = window->DrawableWidth();
      r.height = window->DrawableHeight();
    }
  }
  r.audio = screenshot || options.headless ? AudioChoice::Silent : AudioChoice::OpenAl;
  return r;
}

}  // namespace

int DesktopHost::Run(const HostOptions& options, const ContactMatrix& contacts, const Start& start) {
  const bool screenshot = !options.screenshotPath.empty();

  std::unique_ptr<DesktopWindow> window;
  if (!options.headless) {
    WindowSettings ws;
    ws.width = options.width;
    ws.height = options.height;
    ws.hidden = screenshot;  // screenshots are drawn offscreen; nothing needs to be shown
    window = DesktopWindow::Open(ws);
  }
  // Declared after the window: the world and its GL resources go while the context lives.
  Runtime runtime(HostRuntimeOptions(options, window.get(), contacts));
  World& world = runtime.GetWorld();
  Renderer& renderer = runtime.GetRenderer();
  if (screenshot) Input::SetScreenSize(options.width, options.height);

  if (!start(runtime)) return 1;

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int vsync = -2;
  bool swapWaits = false;  // the shown window's swap waits for the display
  FramePacer pacer;
  int frame = 0;
  if (!window && options.frames < 0)
    Log::Info("Host: no window and no --frames: running at " +
              std::to_string(FramePacer::Rate(Application::TargetFrameRate())) + " frames per second until interrupted");
  for (;;) {
    if (window) {
      if (!window->PumpEvents()) break;
      if (screenshot) Input::SetScreenSize(options.width, options.height);
      // A hidden screenshot window never swaps, so its vertical sync does not matter.
      if (!screenshot && vsync != Application::VSyncCount()) {
        vsync = Application::VSyncCount();
        swapWaits = window->SetVSync(vsync) && vsync > 0;
        if (!swapWaits && vsync > 0) Log::Info("Window: vertical sync setting not available");
      }
    }
    const auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (options.frames >= 0) dt = options.fixedFrameTime;
    if (window && !screenshot && !window->HasFocus() && !Application::RunInBackground()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    world.Step(dt);
    if (window && !screenshot) window->Swap();
    ++frame;
    if (options.frames >= 0 && frame >= options.frames) break;
    if (Application::QuitRequested()) break;
    // Counted frames run as fast as they can; the rest are held to the target rate
    // unless the display's refresh already holds them.
    if (options.frames < 0 && !swapWaits) pacer.Wait(Application::TargetFrameRate());
  }
  if (screenshot) {
    if (!renderer.SaveScreenshot(options.screenshotPath)) return 1;
  }
  return 0;
}

}  // namespace engine
