// The desktop window: an SDL2 window with a GL context (3.3 core, or ES 3.0 where that is
// what the system offers), resizable and high-DPI aware. Its events become engine::Input
// events: real touches as fingers 1, 2, ..., the left mouse button also as finger 0 (the
// stand-in for one finger on a desktop; see WindowSettings::mouseAsFinger), keys and typed text. Positions are drawable
// pixels with the origin at the bottom-left, like everything in Input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

struct WindowSettings {
  std::string title = "Siegeline";
  int width = 1280, height = 720;  // window size in screen points
  bool hidden = false;             // for screenshots: nothing is shown
  bool resizable = true;
  // The left button also arrives as finger 0. Off for code that reads the mouse itself (the
  // match input's developer-mode mouse), which would otherwise see one press twice.
  bool mouseAsFinger = true;
};

class DesktopWindow {
 public:
  // Null (and one information line saying why) when no display or GL context can be had.
  static std::unique_ptr<DesktopWindow> Open(const WindowSettings& settings);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Queues this frame's events into Input; false once the window was asked to close.
  bool PumpEvents();
  void Swap();
  // 0: no vertical sync, 1: every refresh. False when the driver refuses.
  bool SetVSync(int interval);
  int DrawableWidth() const { return drawableWidth_; }
  int DrawableHeight() const { return drawableHeight_; }
  bool HasFocus() const { return focused_; }
  // Raw device input pushed through the same path as the real thing (tests, input replays):
  // a finger at a normalised window position (0..1, origin top-left as devices report it),
  // phase 0 down, 1 move, 2 up; the left mouse button at a position in window points.
  void SimulateFinger(int64_t finger, int phase, float x, float y);
  void SimulateMouseButton(int x, int y, bool down);

  // The SDL video driver in use ("x11", "wayland", "offscreen", ...).
  const std::string& Driver() const { return driver_; }

 private:
  DesktopWindow() = default;
  void UpdateDrawableSize();
  int FingerId(int64_t sdlFinger, bool allocate);

  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  int drawableWidth_ = 0, drawableHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  bool focused_ = true;
  bool mouseAsFinger_ = true;
  bool mouseFingerDown_ = false;
  std::string driver_;
  std::unordered_map<int64_t, int> fingers_;  // SDL finger id -> game finger id
};

}  // namespace engine
