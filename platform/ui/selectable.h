// Base of the interactive elements (buttons, sliders, text fields): the interactable flag
// and a colour tint of a target graphic that shows the state (normal, pressed, disabled).
// The target graphic defaults to the first graphic on the same object; it must live on
// this object or below it.
#pragma once

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/graphic.h"

namespace engine {

struct UiColorBlock {
  Color normal = Color::White();
  Color pressed{0.784f, 0.784f, 0.784f, 1};
  Color disabled{0.784f, 0.784f, 0.784f, 0.5f};
};

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Interactable, enabled and active.
  bool IsInteractable() const { return interactable_ && IsActiveAndEnabled(); }
  bool IsPressed() const { return pressed_; }

  Graphic* TargetGraphic() const;
  void SetTargetGraphic(Graphic* g);
  UiColorBlock Colors() const { return colors_; }
  void SetColors(UiColorBlock c);

  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  Selectable() = default;
  void ApplyTint();

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  Graphic* target_ = nullptr;
  UiColorBlock colors_;
};

}  // namespace engine
