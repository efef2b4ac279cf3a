/*
 * Tracks a pressed flag and, after each change of state, colours or target, pushes the matching
 * colour to the target graphic, where disabled wins over pressed and pressed over normal.
 */
#include "platform/ui/selectable.h"

#include "platform/scene/scene_object.h"

namespace engine {

void Selectable::SetInteractable(bool on) {
  interactable_ = on;
  if (!on) pressed_ = false;
  ApplyTint();
}

Graphic* Selectable::TargetGraphic() const { return target_ ? target_ : Object().GetBehaviour<Graphic>(); }

void Selectable::SetTargetGraphic(Graphic* g) {
  // The old graphic gets no more updates after the switch, so its tint is reset first.
  if (Graphic* old = TargetGraphic()) old->SetStateTint(Color::White());
  target_ = g;
  ApplyTint();
}

void Selectable::SetColors(UiColorBlock c) {
  colors_ = c;
  ApplyTint();
}

void Selectable::ApplyTint() {
  Graphic* g = TargetGraphic();
  if (!g) return;
  g->SetStateTint(!IsInteractable() ? colors_.disabled : (pressed_ ? colors_.pressed : colors_.normal));
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
  pressed_ = false;
  ApplyTint();
}

void Selectable::OnCreate() { RectTransform::Ensure(Object()); }

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
  pressed_ = false;
  // Written directly, so the result does not hang on what IsActiveAndEnabled() reports during this
  // call.
  if (Graphic* g = TargetGraphic()) g->SetStateTint(colors_.disabled);
}

}  // namespace engine
