/*
 * Keeps a value within two bounds and mirrors it in the anchors of an optional fill and handle.
 * Changes to the value, from code or from a drag, go through Set, which clamps, stores, redraws
 * and then notifies. A drag turns the pointer position into a share of the track with
 * PointerShare, and SetNormalizedValue maps that share back to a value. `dragging_` spans press to
 * release and pairs the begin and end events.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/event_system.h"

namespace engine {
namespace {
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }
bool Vertical(SliderDirection d) { return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom; }
}  // namespace

float Slider::Clamp(float v) const {
  // The bounds may be inverted, while std::clamp needs them in order.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::nearbyint(v);  // the default rounding mode sends halves to even
  return v;
}

void Slider::Set(float v, bool notify) {
  if (!std::isfinite(v)) {
    Log::Warning("Slider: non-finite value refused on '" + Object().Name() + "'", &Object());
    return;
  }
  v = Clamp(v);
  bool changed = v != value_;
  value_ = v;
  // Runs even when the value is unchanged, since the bounds may have moved: 5 in 0..10 sits at
  // 0.5, but at 0.25 once the maximum is 20. It also precedes the event, so listeners see the new
  // state.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v)) {
    Log::Warning("Slider: non-finite minimum refused on '" + Object().Name() + "'", &Object());
    return;
  }
  min_ = v;
  Set(value_, true);
}

void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v)) {
    Log::Warning("Slider: non-finite maximum refused on '" + Object().Name() + "'", &Object());
    return;
  }
  max_ = v;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
  wholeNumbers_ = on;
  Set(value_, true);
}

void Slider::SetDirection(SliderDirection d) {
  direction_ = d;
  UpdateVisuals();
}

float Slider::NormalizedValue() const {
  // Equal bounds would divide zero by zero. Inverted ones work: 7 between 10 and 0 gives -3 / -10
  // = 0.3.
  if (max_ == min_) return 0;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::SetFillRect(RectTransform* fill) {
  fill_ = fill;
  UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
  handle_ = handle;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  int axis = Vertical(direction_) ? 1 : 0;
  if (fill_) {
    Vec2 lo{0, 0}, hi{1, 1};
    // A reversed fill grows from the far end: at t = 0.25 it spans 0.75 to 1.
    if (Reversed(direction_))
      (axis ? lo.y : lo.x) = 1 - t;
    else
      (axis ? hi.y : hi.x) = t;
    fill_->SetAnchors(lo, hi);
  }
  if (handle_) {
    float at = Reversed(direction_) ? 1 - t : t;
    Vec2 lo{0, 0}, hi{1, 1};
    (axis ? lo.y : lo.x) = at;
    (axis ? hi.y : hi.x) = at;
    handle_->SetAnchors(lo, hi);
  }
}

bool Slider::PointerShare(Vec2 pixels, float& t) const {
  // The handle moves inside its parent; without a handle, the fill's parent; else the slider.
  const RectTransform* area = ParentRectOf(handle_);
  if (!area) area = ParentRectOf(fill_);
  if (!area) area = Object().GetBehaviour<RectTransform>();
  if (!area) return false;
  Vec2 local;
  if (!area->ScreenToLocal(pixels, local)) return false;
  UiRect r = area->Rect();
  float size = Vertical(direction_) ? r.height : r.width;
  if (size <= 0) return false;
  // With r.x = -100, a width of 200 and local.x = -50, the share is 0.25, or 0.75 when reversed.
  t = Vertical(direction_) ? (local.y - r.y) / size : (local.x - r.x) / size;
  if (Reversed(direction_)) t = 1 - t;
  return std::isfinite(t);
}

void Slider::DragTo(Vec2 pixels) {
  float t;
  if (PointerShare(pixels, t)) SetNormalizedValue(t - grabOffset_);
}

const RectTransform* Slider::ParentRectOf(const RectTransform* rt) {
  if (!rt || !rt->Object().Parent()) return nullptr;
  return rt->Object().Parent()->GetBehaviour<RectTransform>();
}

void Slider::OnPointerDown(const PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (!IsInteractable()) return;
  dragging_ = true;
  // Grabbing the handle keeps it where it is under the finger; elsewhere it jumps there.
  grabOffset_ = 0;
  float t;
  // Pressing the handle at 0.53 while the value is at 0.5 stores 0.03, so moving to 0.63 gives 0.6
  // and the handle does not jump.
  if (handle_ && handle_->ContainsScreenPoint(data.position) && PointerShare(data.position, t))
    grabOffset_ = t - NormalizedValue();
  onDragBegin.Invoke();
  // A listener of onDragBegin may have disabled the slider, which clears the flag.
  if (dragging_) DragTo(data.position);
}

void Slider::OnDrag(const PointerEventData& data) {
  // Losing interactability mid-drag freezes the value but leaves `dragging_` set, so the release
  // still raises onDragEnd.
  if (dragging_ && IsInteractable()) DragTo(data.position);
}

void Slider::OnPointerUp(const PointerEventData& data) {
  Selectable::OnPointerUp(data);
  EndDrag();
}

void Slider::EndDrag() {
  if (!dragging_) return;
  // Cleared before the event, so a listener that disables the slider does not cause a second
  // onDragEnd.
  dragging_ = false;
  onDragEnd.Invoke();
}

void Slider::OnDisable() {
  Selectable::OnDisable();
  if (!dragging_) return;
  dragging_ = false;
  if (auto* es = GetWorld().FindSystem<EventSystem>()) es->Post(Object(), [this] { onDragEnd.Invoke(); });
}

}  // namespace engine
