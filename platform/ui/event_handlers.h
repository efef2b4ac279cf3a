// What behaviours implement to hear from the interface's pointers. A behaviour derives from
// engine::Behaviour and any of these; the EventSystem looks for the nearest object at or
// above the element under the pointer that has an active, enabled implementer, and calls
// every implementer on that object.
#pragma once

#include "platform/core/vector.h"
#include "platform/scene/scene_object.h"

namespace engine {

// Pointer id of the left mouse button; touches use their finger id.
constexpr int kMousePointerId = -1;

struct PointerEventData {
  int pointerId = kMousePointerId;
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 delta;          // pixels moved since the last event
  Vec2 pressPosition;  // where the pointer went down
  // The element under the pointer when it went down, and now (nullptr: none). Valid during
  // the call only.
  SceneObject* pressObject = nullptr;
  SceneObject* currentObject = nullptr;
  bool dragging = false;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  // Sent to the object that took the press, wherever the pointer is now.
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  // The pointer went down and came up on this object (it may have moved in between).
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// Drag begin / drag / end. A drag begins once the pointer has moved the event system's drag
// threshold from where it went down (at once when UseDragThreshold is false); OnDrag comes
// every frame the pointer moves, the first one in the frame the drag begins; OnEndDrag when
// the pointer lifts or is cancelled.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData& data) = 0;
  virtual void OnEndDrag(const PointerEventData&) {}
  virtual bool UseDragThreshold() const { return true; }
};

// The one selected element (a text field being edited) is told when it gains and loses the
// selection, and gets a call every frame while selected, after the pointers are processed.
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() {}
  virtual void OnDeselect() {}
  virtual void OnUpdateSelected() {}
};

}  // namespace engine
