/*
 * Turns queued input events into per-frame state that game code polls. Events gather in a queue,
 * and BeginFrame clears last frame's edges, then applies what is due in order, holding back an
 * event that would hide an earlier one in the same frame. Getters read the result, which stays
 * fixed until the next BeginFrame apart from a direct screen size change or a reset. Applied
 * events can also be copied to a journal.
 */
#include "platform/scene/input.h"

#include <algorithm>
#include <array>
#include <string>

namespace engine {
namespace {
constexpr int kMouseButtons = 3;
constexpr size_t kKeys = static_cast<size_t>(Key::Count);

struct State {
  std::vector<Touch> touches;
  // Vectors swapped every frame, so a steady stream of events reuses their storage.
  std::vector<InputEvent> queue, waiting;
  std::vector<InputEvent> journal;
  bool journaling = false;
  Vec2 mouse;
  std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
  std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
  std::u32string typed;
  int width = 1280, height = 720;
};
State g;

// The pointer goes stale once a touch is added or erased, since both can move the vector's
// elements.
Touch* TouchOf(int fingerId) {
  for (auto& t : g.touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// Id 0 is rejected along with negatives, so the key arrays are indexed from 1 up.
bool ValidKey(int id) { return id > 0 && id < static_cast<int>(kKeys); }
bool ValidButton(int id) { return id >= 0 && id < kMouseButtons; }

// Applies one event; false when it must wait for the next frame (a touch that began this
// frame lifts no earlier than the next one, so every tap is seen as Began then Ended).
bool Apply(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::TouchDown: {
      if (Touch* t = TouchOf(e.id)) {
        // The finger lifted this frame and is down again: the new touch waits until BeginFrame has
        // erased the old entry, so one id never has two entries.
        if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return false;
        // A second press of a finger already down counts as movement. Deltas add up, so moves from
        // x 10 to 14 to 20 in one frame give 10.
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        return true;
      }
      g.touches.push_back({e.id, TouchPhase::Began, e.position, {}});
      return true;
    }
    case InputEvent::Type::TouchMove: {
      Touch* t = TouchOf(e.id);
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return true;  // stray: dropped
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      // Began outlasts moves in its first frame, otherwise a quick drag would hide the start of
      // the touch.
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      return true;
    }
    case InputEvent::Type::TouchUp:
    case InputEvent::Type::TouchCancel: {
      Touch* t = TouchOf(e.id);
      if (!t) return true;
      if (t->phase == TouchPhase::Began) return false;
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase = e.type == InputEvent::Type::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      return true;
    }
    case InputEvent::Type::MouseMove: g.mouse = e.position; return true;
    case InputEvent::Type::MouseDown:
      if (!ValidButton(e.id)) return true;
      // A press after a release in the same frame waits, and a release after a press does likewise
      // below, so down and up are never both set for one button.
      if (g.mouseUp[e.id]) return false;
      g.mouse = e.position;
      g.mouseHeld[e.id] = true;
      g.mouseDown[e.id] = true;
      return true;
    case InputEvent::Type::MouseUp:
      if (!ValidButton(e.id)) return true;
      if (g.mouseDown[e.id]) return false;
      g.mouse = e.position;
      g.mouseHeld[e.id] = false;
      g.mouseUp[e.id] = true;
      return true;
    case InputEvent::Type::KeyDown:
      if (!ValidKey(e.id)) return true;
      if (g.keyUp[e.id]) return false;
      // Repeated key-down events while the key is held do not raise the down edge again.
      if (!g.keyHeld[e.id]) g.keyDown[e.id] = true;
      g.keyHeld[e.id] = true;
      return true;
    case InputEvent::Type::KeyUp:
      if (!ValidKey(e.id)) return true;
      if (g.keyDown[e.id]) return false;
      g.keyHeld[e.id] = false;
      g.keyUp[e.id] = true;
      return true;
    case InputEvent::Type::Text: g.typed.push_back(e.character); return true;
    case InputEvent::Type::ScreenSize:
      if (e.position.x >= 1 && e.position.y >= 1) {
        g.width = static_cast<int>(e.position.x);
        g.height = static_cast<int>(e.position.y);
      }
      return true;
  }
  return true;
}
}  // namespace

int Input::TouchCount() { return static_cast<int>(g.touches.size()); }
const Touch& Input::GetTouch(int index) {
  // Static, so the reference handed out for a bad index stays valid.
  static const Touch none{};
  return index >= 0 && index < TouchCount() ? g.touches[static_cast<size_t>(index)] : none;
}
const Touch* Input::FindTouch(int fingerId) { return TouchOf(fingerId); }
const std::vector<Touch>& Input::Touches() { return g.touches; }
Vec2 Input::MousePosition() { return g.mouse; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && g.mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && g.mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && g.mouseUp[b]; }
bool Input::GetKey(Key k) { return ValidKey(static_cast<int>(k)) && g.keyHeld[static_cast<size_t>(k)]; }
bool Input::GetKeyDown(Key k) { return ValidKey(static_cast<int>(k)) && g.keyDown[static_cast<size_t>(k)]; }
bool Input::GetKeyUp(Key k) { return ValidKey(static_cast<int>(k)) && g.keyUp[static_cast<size_t>(k)]; }
const std::u32string& Input::TextTyped() { return g.typed; }
int Input::ScreenWidth() { return g.width; }
int Input::ScreenHeight() { return g.height; }

void Input::Queue(const InputEvent& event) { g.queue.push_back(event); }

void Input::TouchDown(int fingerId, Vec2 position, int64_t frame) {
  Queue({InputEvent::Type::TouchDown, frame, fingerId, position, 0});
}
void Input::TouchMove(int fingerId, Vec2 position, int64_t frame) {
  Queue({InputEvent::Type::TouchMove, frame, fingerId, position, 0});
}
void Input::TouchUp(int fingerId, Vec2 position, int64_t frame) {
  Queue({InputEvent::Type::TouchUp, frame, fingerId, position, 0});
}
// Takes effect at once and bypasses the journal, unlike a queued ScreenSize event.
void Input::SetScreenSize(int width, int height) {
  if (width < 1 || height < 1) return;
  g.width = width;
  g.height = height;
}

const std::vector<InputEvent>& Input::Journal() { return g.journal; }
void Input::SetJournaling(bool on) { g.journaling = on; }

void Input::BeginFrame(int64_t frame) {
  // What ended last frame is gone; what stays is stationary until an event moves it.
  std::erase_if(g.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : g.touches) {
    // Survivors start as Stationary with no delta, so a frame without events for a finger reports
    // no movement.
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  g.mouseDown.fill(false);
  g.mouseUp.fill(false);
  g.keyDown.fill(false);
  g.keyUp.fill(false);
  g.typed.clear();

  bool blocked = false;  // once one event waits, the rest keep their order behind it
  for (const InputEvent& e : g.queue) {
    // A negative frame means due at once. In frame 5, a queue of touch down, touch up and key down
    // applies the first; the touch up must wait, and the key down waits behind it.
    if (blocked || (e.frame >= 0 && e.frame > frame) || !Apply(e)) {
      // An event stamped for a later frame waits without blocking, so due events queued after it
      // still apply now.
      blocked = blocked || !(e.frame >= 0 && e.frame > frame);
      g.waiting.push_back(e);
      continue;
    }
    if (g.journaling) {
      InputEvent stamped = e;
      // Stamped with the frame it took effect in, not the one it was queued for, so queuing the
      // journal again holds each event until that frame number.
      stamped.frame = frame;
      g.journal.push_back(stamped);
    }
  }
  // The waiting events become the next queue in their old order, and clearing the other vector
  // keeps its capacity.
  g.queue.swap(g.waiting);
  g.waiting.clear();
}

// Also drops pending events and the journal, turns journaling off and returns the screen to 1280
// by 720.
void Input::Reset() { g = State{}; }

}  // namespace engine
