// Touches, mouse and keys as the game sees them in one frame. Backends (SDL, the headless
// runner, replays) only queue events stamped with the frame they belong to; the world
// applies them at the start of that frame, so recorded input replays exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/vector.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;       // pixels, origin bottom-left
  Vec2 deltaPosition;  // pixels moved since the last frame
};

// Key codes the game uses; backends map their own codes onto these.
enum class Key {
  None, F1, F2, F3, Alpha1, Alpha2, Alpha3, Escape, Space, Return, Backspace, Delete,
  Left, Right, Up, Down, Home, End, Tab, Count
};

struct InputEvent {
  enum class Type { TouchDown, TouchMove, TouchUp, TouchCancel, MouseMove, MouseDown, MouseUp, KeyDown, KeyUp, Text, ScreenSize };
  Type type = Type::TouchDown;
  int64_t frame = -1;      // -1: the next frame that starts
  int id = 0;              // finger id, mouse button (0 = left) or Key
  Vec2 position;           // pixels, origin bottom-left; ScreenSize: width, height
  char32_t character = 0;  // Text: one typed character
};

// Touch indexes and finger ids are different numbers. An index is a touch's place in this
// frame's list (0 .. TouchCount() - 1, in the order the fingers came down); it shifts when
// an earlier finger lifts. A finger id names one finger from its down to its lift. Only
// GetTouch takes an index; everything that follows a finger across frames takes its
// finger id: FindTouch, and the interface's pointer queries
// (EventSystem::IsPointerOverInterface), where the mouse is the pointer id -1.
class Input {
 public:
  // --- what the game reads during a frame
  static int TouchCount();
  // The touch at `index` of this frame's list; out of range, a default touch.
  static const Touch& GetTouch(int index);
  // The touch of this finger this frame, or nullptr when the finger is not on the screen.
  static const Touch* FindTouch(int fingerId);
  static const std::vector<Touch>& Touches();
  static Vec2 MousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  // Characters typed this frame, in order.
  static const std::u32string& TextTyped();
  static int ScreenWidth();
  static int ScreenHeight();

  // --- what backends and tests call
  static void Queue(const InputEvent& event);
  static void TouchDown(int fingerId, Vec2 position, int64_t frame = -1);
  static void TouchMove(int fingerId, Vec2 position, int64_t frame = -1);
  static void TouchUp(int fingerId, Vec2 position, int64_t frame = -1);
  static void SetScreenSize(int width, int height);
  // Every event applied so far, in order, with its frame: a recording to replay.
  static const std::vector<InputEvent>& Journal();
  static void SetJournaling(bool on);

  // Applies the events of `frame` (called by the world at the start of each frame).
  static void BeginFrame(int64_t frame);
  static void Reset();
};

}  // namespace engine
