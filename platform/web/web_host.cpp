#include "platform/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/save/storage.h"
#include "platform/scene/input.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/web/web_store.h"

namespace engine {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kSaveFolder = "/siegeline";
// The longest side of the drawing buffer: a huge or absurd page size must not ask the
// software rasteriser (or the phone) for a buffer it cannot have.
constexpr int kMaxCanvasSide = 4096;

// Everything the page's callbacks and the animation frame share; made once, never freed
// (the page's game lives until the page goes).
struct Host {
  ContactMatrix contacts;
  WebHost::Start start;
  WebHost::Report report;
  std::unique_ptr<Runtime> runtime;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  int width = 0, height = 0;  // drawing buffer, device pixels
  double cssWidth = 1, cssHeight = 1;
  bool sizeDirty = true;
  bool hidden = false;
  bool audioUnlocked = false;
  bool mouseDown = false;
  double lastFrameMs = -1;
  std::map<long, int> fingers;  // the browser's touch identifiers → the game's finger ids
};

Host* host = nullptr;

EM_JS(void, siegeline_page_no_webgl2, (), {
  if (Module.siegelineNoWebGL2) Module.siegelineNoWebGL2();
});

// Publishes what the page and its tests read after each frame.
EM_JS(void, siegeline_page_frame, (int frame, double gameSeconds, double unscaledSeconds, double stepMs, int width,
                                   int height, const char* touches, const char* game), {
  const status = Module.siegelineStatus = Module.siegelineStatus || {};
  if (!status.frames) {
    status.firstFrameMs = performance.now();
    if (Module.siegelineFirstFrame) Module.siegelineFirstFrame();
  }
  status.frames = frame;
  status.gameSeconds = gameSeconds;
  status.unscaledSeconds = unscaledSeconds;
  status.stepMs = stepMs;
  status.width = width;
  status.height = height;
  status.touches = JSON.parse(UTF8ToString(touches));
  const report = UTF8ToString(game);
  if (report) status.game = JSON.parse(report);
  if (typeof AL !== "undefined" && AL.currentCtx && AL.currentCtx.audioCtx)
    status.audio = AL.currentCtx.audioCtx.state;
});

// Where the last frame's time went, in ms per phase of the world's step (render: the scene's
// draw calls handed to WebGL; the browser rasterises them after the frame returns).
EM_JS(void, siegeline_page_phases, (double input, double scenes, double fixed, double update, double routines,
                                    double late, double render, double other), {
  (Module.siegelineStatus = Module.siegelineStatus || {}).phases = { input, scenes, fixed, update, routines, late, render, other };
});

EM_JS(int, siegeline_page_hold_at, (), {
  const hold = Module.siegelineHoldAtFrame;
  return typeof hold === "number" && hold >= 0 ? Math.min(hold, 2147483647) : -1;
});

EM_JS(void, siegeline_page_visibility, (int hidden), {
  const status = Module.siegelineStatus = Module.siegelineStatus || {};
  status.paused = !!hidden;
});

// Browsers start sound suspended until a gesture; this runs inside the gesture's handler.
EM_JS(int, siegeline_resume_audio, (), {
  if (typeof AL === "undefined" || !AL.currentCtx || !AL.currentCtx.audioCtx) return 0;
  const context = AL.currentCtx.audioCtx;
  if (context.state !== "running") context.resume();
  return 1;
});

void UnlockAudio() {
  if (!host->audioUnlocked && siegeline_resume_audio()) host->audioUnlocked = true;
}

// Device pixels from a point in the canvas's CSS pixels; the game's origin is bottom-left.
Vec2 ToPixels(double cssX, double cssY) {
  const double sx = host->width / host->cssWidth, sy = host->height / host->cssHeight;
  return {static_cast<float>(cssX * sx), static_cast<float>(host->height - cssY * sy)};
}

void UpdateCanvasSize() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  double ratio = emscripten_get_device_pixel_ratio();
  if (!(ratio > 0 && ratio < 16)) ratio = 1;
  if (!(cssW >= 1)) cssW = 1;
  if (!(cssH >= 1)) cssH = 1;
  int w = static_cast<int>(std::lround(cssW * ratio)), h = static_cast<int>(std::lround(cssH * ratio));
  const int longest = std::max(w, h);
  if (longest > kMaxCanvasSide) {
    w = std::max(1, w * kMaxCanvasSide / longest);
    h = std::max(1, h * kMaxCanvasSide / longest);
  }
  host->cssWidth = cssW;
  host->cssHeight = cssH;
  host->sizeDirty = false;
  if (w == host->width && h == host->height) return;
  host->width = w;
  host->height = h;
  emscripten_set_canvas_element_size(kCanvas, w, h);
  Input::SetScreenSize(w, h);
}

// Small finger ids from 1 (0 is the mouse), each the lowest one free, as on the desktop.
int FingerId(long browserId, bool allocate) {
  auto it = host->fingers.find(browserId);
  if (it != host->fingers.end()) return it->second;
  if (!allocate) return -1;
  int id = 1;
  for (bool taken = true; taken;) {
    taken = false;
    for (const auto& [key, value] : host->fingers)
      if (value == id) taken = true, ++id;
  }
  host->fingers[browserId] = id;
  return id;
}

// Lifts every finger and the mouse: nothing stays pressed across a hidden page.
void ReleaseAll() {
  for (const auto& [browserId, id] : host->fingers) Input::TouchUp(id, Input::FindTouch(id) ? Input::FindTouch(id)->position : Vec2{});
  host->fingers.clear();
  if (host->mouseDown) {
    Input::TouchUp(0, Input::MousePosition());
    host->mouseDown = false;
  }
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  if (type == EMSCRIPTEN_EVENT_TOUCHEND) UnlockAudio();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const Vec2 p = ToPixels(t.targetX, t.targetY);
    const int id = FingerId(t.identifier, type == EMSCRIPTEN_EVENT_TOUCHSTART);
    if (id < 0) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) Input::TouchDown(id, p);
    else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) Input::TouchMove(id, p);
    else {
      Input::TouchUp(id, p);
      host->fingers.erase(t.identifier);
    }
  }
  return EM_TRUE;  // no scrolling, zooming or mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  const Vec2 p = ToPixels(e->targetX, e->targetY);
  InputEvent event;
  event.position = p;
  event.id = e->button == 0 ? 0 : e->button == 2 ? 1 : 2;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    event.type = InputEvent::Type::MouseMove;
    event.id = 0;
    Input::Queue(event);
    if (host->mouseDown) Input::TouchMove(0, p);
    return EM_FALSE;
  }
  UnlockAudio();
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  event.type = down ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
  Input::Queue(event);
  if (e->button == 0 && down && !host->mouseDown) {
    host->mouseDown = true;
    Input::TouchDown(0, p);
  } else if (e->button == 0 && !down && host->mouseDown) {
    host->mouseDown = false;
    Input::TouchUp(0, p);
  }
  return EM_TRUE;
}

Key MapKey(const char* code) {
  static const std::pair<const char*, Key> kKeys[] = {
      {"F1", Key::F1},         {"F2", Key::F2},          {"F3", Key::F3},         {"Digit1", Key::Alpha1},
      {"Digit2", Key::Alpha2}, {"Digit3", Key::Alpha3},  {"Escape", Key::Escape}, {"Space", Key::Space},
      {"Enter", Key::Return},  {"NumpadEnter", Key::Return}, {"Backspace", Key::Backspace},
      {"Delete", Key::Delete}, {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down}, {"Home", Key::Home},     {"End", Key::End},       {"Tab", Key::Tab}};
  for (const auto& [name, key] : kKeys)
    if (std::strcmp(code, name) == 0) return key;
  return Key::None;
}

// One typed character per key press: `key` holds it when it is a single UTF-8 character.
char32_t TypedCharacter(const EmscriptenKeyboardEvent* e) {
  if (e->ctrlKey || e->metaKey || e->altKey) return 0;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(e->key);
  const size_t length = std::strlen(e->key);
  if (length == 1 && s[0] >= 0x20 && s[0] < 0x7f) return s[0];
  int extra = (s[0] & 0xE0) == 0xC0 ? 1 : (s[0] & 0xF0) == 0xE0 ? 2 : (s[0] & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || length != static_cast<size_t>(extra) + 1) return 0;
  char32_t c = s[0] & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[i] & 0x3F);
  }
  return c;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (down) UnlockAudio();
  const Key key = MapKey(e->code);
  bool used = false;
  if (key != Key::None && !e->repeat) {
    InputEvent event;
    event.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
    event.id = static_cast<int>(key);
    Input::Queue(event);
    used = true;
  }
  if (down) {
    if (const char32_t c = TypedCharacter(e)) {
      InputEvent event;
      event.type = InputEvent::Type::Text;
      event.character = c;
      Input::Queue(event);
      used = true;
    }
  }
  // The browser keeps its own keys (reload, developer tools, zoom).
  return used && key != Key::None && key != Key::F1 && key != Key::F2 && key != Key::F3;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  host->sizeDirty = true;  // read once at the next frame, however many arrive before it
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  const bool hidden = e->hidden != 0;
  if (hidden == host->hidden) return EM_FALSE;
  host->hidden = hidden;
  siegeline_page_visibility(hidden);
  if (hidden) ReleaseAll();
  // The time the page was away is not game time: the first frame back counts as one frame.
  host->lastFrameMs = -1;
  return EM_FALSE;
}

std::string TouchesJson() {
  std::string json = "[";
  for (const Touch& t : Input::Touches()) {
    if (json.size() > 1) json += ",";
    json += "{\"id\":" + std::to_string(t.fingerId) + ",\"phase\":" + std::to_string(static_cast<int>(t.phase)) +
            ",\"x\":" + std::to_string(t.position.x) + ",\"y\":" + std::to_string(t.position.y) + "}";
  }
  return json + "]";
}

void Frame(void*) {
  if (host->hidden) return;  // browsers mostly stop animation frames then; some do not
  const int hold = siegeline_page_hold_at();
  if (hold >= 0 && Time::FrameCount() >= hold) {
    host->lastFrameMs = -1;
    return;
  }
  if (host->sizeDirty) UpdateCanvasSize();
  const double now = emscripten_get_now();
  const double frameSeconds = 1.0 / 60;
  const double dt = host->lastFrameMs < 0 ? frameSeconds : (now - host->lastFrameMs) / 1000;
  host->lastFrameMs = now;
  World& world = host->runtime->GetWorld();
  world.Step(static_cast<float>(dt));
  const double stepMs = emscripten_get_now() - now;
  const FrameProfile& p = world.Profile();
  siegeline_page_phases(p.input / 1000, p.scenes / 1000, p.fixed / 1000, p.update / 1000, p.routines / 1000,
                        p.late / 1000, p.render / 1000, (p.start + p.endOfFrame + p.destroy) / 1000);
  siegeline_page_frame(static_cast<int>(Time::FrameCount()), Time::TimeSinceStart(), Time::UnscaledTimeSinceStart(),
                       stepMs, host->width, host->height, TouchesJson().c_str(),
                       host->report ? host->report().c_str() : "");
}

void FlushAfterSave(const std::string&) { WebStore::Flush(); }

void StartGame() {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // The renderer draws into a framebuffer of its own (with its depth) and copies it to the
  // canvas, so the canvas's buffer needs neither depth nor stencil nor multisampling, and is
  // not kept after the browser has shown it.
  attributes.alpha = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_FALSE;
  host->gl = emscripten_webgl_create_context(kCanvas, &attributes);
  if (host->gl <= 0 || emscripten_webgl_make_context_current(host->gl) != EMSCRIPTEN_RESULT_SUCCESS) {
    Log::Error("Renderer: this browser offers no WebGL2; the game cannot be shown");
    siegeline_page_no_webgl2();
    return;
  }
  UpdateCanvasSize();

  RuntimeOptions options;
  options.contacts = host->contacts;
  options.render = RenderChoice::GlWindow;
  options.audio = AudioChoice::OpenAl;
  options.width = host->width;
  options.height = host->height;
  host->runtime = std::make_unique<Runtime>(options);
  Input::SetScreenSize(host->width, host->height);
  Storage::SetWriteObserver(FlushAfterSave);
  if (!host->start(*host->runtime)) {
    Log::Error("Host: the first scene could not be started");
    return;
  }

  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE, OnMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnResize);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  EmscriptenVisibilityChangeEvent visibility;
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) host->hidden = visibility.hidden;
  emscripten_set_main_loop_arg(Frame, nullptr, 0, 0);
}

}  // namespace

void WebHost::Run(const ContactMatrix& contacts, Start start, Report report) {
  host = new Host;
  host->contacts = contacts;
  host->start = std::move(start);
  host->report = std::move(report);
  // The game's save paths come from the data folder; in the page it is the store's folder.
  setenv("SIEGELINE_DATA_DIR", kSaveFolder, 1);
  WebStore::Open(kSaveFolder, StartGame);
}

}  // namespace engine
