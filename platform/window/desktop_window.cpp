/*
 * Opens an SDL window with an OpenGL context and turns SDL's events into the engine's input. Open
 * tries the possible contexts and returns null when the caller should run headless. After that the
 * host calls PumpEvents once per frame, before stepping the world, and swaps a shown window
 * afterwards. Mouse and finger positions are converted to drawable pixels with the origin at the
 * bottom left, the same space UpdateDrawableSize reports to Input. The simulated events enter
 * SDL's own queue, so they take the same path as real ones.
 */
#include "platform/window/desktop_window.h"

#include <SDL.h>

#include <cstdlib>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/scene/application.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"

namespace engine {
namespace {

// Escape belongs to a text field while one is being edited (it restores the text there).
bool TextBeingEdited() {
  // Each link may be null: no event system, nothing selected, or a selected object without an
  // InputField all count as not editing, and Escape then quits.
  const EventSystem* events = EventSystem::Current();
  const SceneObject* selected = events ? events->Selected() : nullptr;
  const InputField* field = selected ? selected->GetBehaviour<InputField>() : nullptr;
  return field && field->IsFocused();
}

// Keycodes follow the keyboard layout, not the physical position of the key. Both Enter keys
// become Return; a key that yields None is dropped by PumpEvents.
Key MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_1: return Key::Alpha1;
    case SDLK_2: return Key::Alpha2;
    case SDLK_3: return Key::Alpha3;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_TAB: return Key::Tab;
    default: return Key::None;
  }
}

// Typed text arrives as UTF-8; anything malformed is dropped.
void QueueUtf8(const char* s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    char32_t c;
    int extra;
    // The lead byte gives the number of continuation bytes and the top bits of the code point. For
    // C3 A9, c starts as 3 with one extra byte, then becomes (3 << 6) | 0x29 = 0xE9.
    if (*p < 0x80) c = *p, extra = 0;
    else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, extra = 1;
    else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, extra = 2;
    else if ((*p & 0xF8) == 0xF0) c = *p & 0x07, extra = 3;
    else return;
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      // The terminating zero is not a continuation byte either, so a sequence cut short stops here
      // instead of reading past the end. Characters queued before the bad one stay queued; the
      // rest of the string is given up.
      if ((*p & 0xC0) != 0x80) return;
      c = (c << 6) | (*p & 0x3F);
    }
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.character = c;
    Input::Queue(e);
  }
}

// Probing the Wayland driver with no compositor to talk to makes libwayland print "error:
// XDG_RUNTIME_DIR is invalid" on machines with no display at all; SDL then moves on to the
// next driver anyway, so the probe is left out. A driver the user names is kept as named.
void SkipWaylandWithoutACompositor() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // SDL_GetHint also sees the SDL_VIDEODRIVER environment variable, so a driver chosen that way is
  // respected too.
  if ((wayland && *wayland) || SDL_GetHint(SDL_HINT_VIDEODRIVER)) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    // Keeps SDL's own order of preference: "x11", "wayland", "offscreen" becomes "x11,offscreen".
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowSettings& settings) {
  // Touches come as fingers; the mouse is handled on its own, so SDL must not mirror one into the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  SkipWaylandWithoutACompositor();
  // The hints above must be set before this call, because the video driver is picked here.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Info(std::string("Window: no display (") + SDL_GetError() + "); running headless");
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

  struct Attempt {
    int profile, major, minor;
  };
  // Desktop GL 3.3 core is preferred; GL ES 3.0 is the fallback.
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
  std::unique_ptr<DesktopWindow> w(new DesktopWindow());
  for (const Attempt& a : attempts) {
    // The attributes shape the window's pixel format, so they are set before the window is
    // created, and each attempt starts from the defaults with a window of its own.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* win = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       settings.width, settings.height, flags);
    if (!win) continue;
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
      SDL_DestroyWindow(win);
      continue;
    }
    w->window_ = win;
    w->context_ = ctx;
    break;
  }
  if (!w->window_) {
    Log::Info(std::string("Window: no GL context could be made (") + SDL_GetError() + "); running headless");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  w->driver_ = driver ? driver : "";
  // A hidden window is accepted on these drivers, since offscreen drawing needs only the context.
  // On return, w's destructor releases the window and context.
  if (!settings.hidden && (w->driver_ == "offscreen" || w->driver_ == "dummy")) {
    // No screen to show anything on: a visible window would only cost a software rasteriser's time.
    Log::Info("Window: no display (only the " + w->driver_ + " video driver); running headless");
    return nullptr;
  }
  w->focused_ = !settings.hidden;
  w->mouseAsFinger_ = settings.mouseAsFinger;
  w->UpdateDrawableSize();
  // SDL sends SDL_TEXTINPUT events only while text input is on; text fields depend on them.
  SDL_StartTextInput();
  return w;
}

DesktopWindow::~DesktopWindow() {
  // The context goes before the window it was made for.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void DesktopWindow::UpdateDrawableSize() {
  SDL_Window* win = static_cast<SDL_Window*>(window_);
  SDL_GL_GetDrawableSize(win, &drawableWidth_, &drawableHeight_);
  SDL_GetWindowSize(win, &windowWidth_, &windowHeight_);
  // If no usable drawable size is reported, one point counts as one pixel.
  if (drawableWidth_ <= 0 || drawableHeight_ <= 0) drawableWidth_ = windowWidth_, drawableHeight_ = windowHeight_;
  Input::SetScreenSize(drawableWidth_, drawableHeight_);
}

bool DesktopWindow::PumpEvents() {
  bool open = true;
  // Window points to drawable pixels (high-DPI screens have more pixels than points).
  const float sx = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / windowWidth_ : 1;
  const float sy = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / windowHeight_ : 1;
  // SDL's y runs down from the top and the game's up from the bottom. With an 800x600 window on a
  // 1600x1200 drawable, a click at (100, 50) becomes (200, 1100).
  auto mousePixel = [&](int x, int y) { return Vec2{x * sx, drawableHeight_ - y * sy}; };
  auto queue = [](InputEvent::Type type, int id, Vec2 p) {
    InputEvent e;
    e.type = type;
    e.id = id;
    e.position = p;
    Input::Queue(e);
  };
  SDL_Event ev;
  // Drains the whole queue even after a close request, so input that arrived with it is still
  // delivered.
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_RESIZED)
          UpdateDrawableSize();
        else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
        else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
        else if (ev.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        queue(InputEvent::Type::MouseMove, 0, mousePixel(ev.motion.x, ev.motion.y));
        if (mouseFingerDown_) Input::TouchMove(0, mousePixel(ev.motion.x, ev.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        const int button = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const Vec2 p = mousePixel(ev.button.x, ev.button.y);
        queue(down ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp, button, p);
        // The plain mouse event is queued in either case; only the imitation of finger 0 depends
        // on this setting.
        if (!mouseAsFinger_) break;
        // mouseFingerDown_ keeps touches paired: a second press or a release without a press sends
        // nothing.
        if (button == 0 && down && !mouseFingerDown_) {
          mouseFingerDown_ = true;
          Input::TouchDown(0, p);
        } else if (button == 0 && !down && mouseFingerDown_) {
          mouseFingerDown_ = false;
          Input::TouchUp(0, p);
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        // Finger positions are fractions of the window, so they scale by the drawable size
        // directly: y = 0.25 on a height of 1200 gives 900.
        const Vec2 p{ev.tfinger.x * drawableWidth_, (1 - ev.tfinger.y) * drawableHeight_};
        // Only a finger going down may claim an id; motion or lift of an unknown finger gets -1
        // and is ignored.
        const int id = FingerId(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
        if (id < 0) break;
        if (ev.type == SDL_FINGERDOWN) Input::TouchDown(id, p);
        else if (ev.type == SDL_FINGERMOTION) Input::TouchMove(id, p);
        else {
          Input::TouchUp(id, p);
          // Frees the small id for the next finger.
          fingers_.erase(ev.tfinger.fingerId);
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // A held key counts as one press; repeated characters still arrive through SDL_TEXTINPUT.
        if (ev.key.repeat) break;
        Key k = MapKey(ev.key.keysym.sym);
        if (k == Key::None) break;
        queue(ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, static_cast<int>(k), {});
        // The game has no use for Escape, so on the desktop it quits, like closing the window.
        if (k == Key::Escape && ev.type == SDL_KEYDOWN && !TextBeingEdited()) Application::Quit();
        break;
      }
      case SDL_TEXTINPUT:
        QueueUtf8(ev.text.text);
        break;
      default:
        break;
    }
  }
  return open;
}

// SDL finger ids are large and reused; the game sees small ones from 1 (0 is the mouse).
int DesktopWindow::FingerId(int64_t sdlFinger, bool allocate) {
  auto it = fingers_.find(sdlFinger);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  int id = 1;
  // The ids come in no particular order, so raising id may make it equal one already passed; the
  // scan repeats until a pass finds no clash. With 2 then 1 in use, the first pass gives 2, the
  // second 3, and the third confirms it.
  for (bool taken = true; taken;) {
    taken = false;
    for (auto& [k, v] : fingers_)
      if (v == id) taken = true, ++id;
  }
  fingers_[sdlFinger] = id;
  return id;
}

// Phase 0 is down, 1 is motion and anything else is up; x and y are fractions of the window,
// measured from the top left. The event takes effect at the next PumpEvents.
void DesktopWindow::SimulateFinger(int64_t finger, int phase, float x, float y) {
  SDL_Event e{};
  e.type = phase == 0 ? SDL_FINGERDOWN : phase == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = 1;
  SDL_PushEvent(&e);
}

// Takes window points from the top left, not drawable pixels; PumpEvents does the scaling.
void DesktopWindow::SimulateMouseButton(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void DesktopWindow::Swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

// Any positive interval becomes 1, so a request for 2 still waits for a single refresh. False
// means the setting was refused, and the desktop host then paces uncounted frames itself.
bool DesktopWindow::SetVSync(int interval) { return SDL_GL_SetSwapInterval(interval > 0 ? 1 : 0) == 0; }

}  // namespace engine
