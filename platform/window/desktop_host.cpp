#include "platform/window/desktop_host.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/application.h"
#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/window/desktop_window.h"

namespace engine {
namespace {

bool ParseInt(const char* s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end || v < 0 || v > 1000000000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, HostOptions& out) {
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        Log::Error(a + " needs " + what);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--screenshot") {
      const char* v = value("a file name");
      if (!v) return false;
      out.screenshotPath = v;
    } else if (a == "--frames") {
      const char* v = value("a number of frames");
      if (!v) return false;
      if (!ParseInt(v, out.frames) || out.frames < 1) {
        Log::Error(std::string("--frames needs a whole number of at least 1, not ") + v);
        return false;
      }
      framesGiven = true;
    } else if (a == "--size") {
      const char* v = value("a size such as 1280x720");
      if (!v) return false;
      std::string s = v;
      size_t x = s.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseInt(s.substr(0, x).c_str(), w) || !ParseInt(s.substr(x + 1).c_str(), h) ||
          w < 16 || h < 16 || w > 8192 || h > 8192) {
        Log::Error("--size needs WIDTHxHEIGHT between 16 and 8192, not " + s);
        return false;
      }
      out.width = w;
      out.height = h;
    } else if (a == "--headless") {
      out.headless = true;
    } else {
      Log::Error("Unknown argument: " + a);
      return false;
    }
  }
  if (!out.screenshotPath.empty() && !framesGiven) out.frames = 1;
  return true;
}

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
  int frame = 0;
  for (;;) {
    if (window) {
      if (!window->PumpEvents()) break;
      if (screenshot) Input::SetScreenSize(options.width, options.height);
      if (vsync != Application::VSyncCount()) {
        vsync = Application::VSyncCount();
        if (!window->SetVSync(vsync)) Log::Info("Window: vertical sync setting not available");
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
    const int fps = Application::TargetFrameRate();
    if (fps > 0 && options.frames < 0) {
      auto target = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      std::this_thread::sleep_until(target);
    }
  }
  if (screenshot) {
    if (!renderer.SaveScreenshot(options.screenshotPath)) return 1;
  }
  return 0;
}

}  // namespace engine
