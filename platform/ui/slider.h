// A slider: a value between a minimum and a maximum, set by pressing and dragging along the
// slider's rectangle (or the parent of its handle, when it has one). A press begins a drag
// at once and the value jumps to the pointer (a press on the handle grabs it where it is
// instead); lifting ends it — so a tap is a short drag
// too, and onDragEnd always follows onDragBegin (when the slider is switched off
// mid-drag, at the start of the next frame, if the slider still exists). Setting the value from code reports the change like a drag does.
#pragma once

#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public IDragHandler {
 public:
  UiEvent<float> onValueChanged;  // only when the value really changes
  UiEvent<> onDragBegin;
  UiEvent<> onDragEnd;

  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  // Non-finite bounds are refused with a warning; the value is kept inside the new range.
  void SetMinValue(float v);
  void SetMaxValue(float v);
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool on);
  SliderDirection Direction() const { return direction_; }
  void SetDirection(SliderDirection d);

  float Value() const { return value_; }
  // Clamped to the range (rounded, halves to even, with whole numbers); non-finite values
  // are refused with a warning.
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  bool IsDragging() const { return dragging_; }

  // The fill stretches from the start to the value; the handle sits at the value.
  void SetFillRect(RectTransform* fill);
  void SetHandleRect(RectTransform* handle);

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  bool UseDragThreshold() const override { return false; }
  void OnDisable() override;

 private:
  void Set(float v, bool notify);
  float Clamp(float v) const;
  void UpdateVisuals();
  void DragTo(Vec2 pixels);
  // Where the pointer is along the slider, 0..1 from its start (not clamped).
  bool PointerShare(Vec2 pixels, float& t) const;
  void EndDrag();
  static const RectTransform* ParentRectOf(const RectTransform* rt);

  float min_ = 0, max_ = 1, value_ = 0;
  bool wholeNumbers_ = false;
  bool dragging_ = false;
  float grabOffset_ = 0;
  SliderDirection direction_ = SliderDirection::LeftToRight;
  RectTransform* fill_ = nullptr;
  RectTransform* handle_ = nullptr;
};

}  // namespace engine
