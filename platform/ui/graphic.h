// Base of the visible interface elements (images, text labels): a colour, whether pointers
// hit it, and what it adds to the draw list. A Graphic brings a RectTransform to its object.
#pragma once

#include "platform/core/color.h"
#include "platform/render/ui_draw_list.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine {

// Where an element is drawn this frame.
struct UiDrawContext {
  RectTransform::Frame frame;  // its rectangle in its own units and the map to pixels

  UiQuad Quad(const UiRect& r) const;
  // Screen pixels per unit along the element's vertical axis (font sizes scale by it).
  float VerticalScale() const;
};

class Graphic : public Behaviour {
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color c);
  // Pointers stop at raycast targets; others let them through to what lies below.
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  // The tint a Selectable lays over the colour for its state (pressed, disabled...).
  Color StateTint() const { return tint_; }
  void SetStateTint(Color c);
  Color DrawColor() const { return color_ * tint_; }

  RectTransform* GetRectTransform() const { return rect_; }
  // The size the element would like in a layout group (its current size unless it knows
  // better: a sprite's pixels, a text's extent).
  virtual Vec2 PreferredSize() const;
  virtual void Populate(UiDrawList& list, const UiDrawContext& context) const = 0;
  // A material of its own whose properties change what it draws (nullptr: none).
  virtual const Material* OwnMaterial() const { return nullptr; }

  void OnCreate() override;
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }

 protected:
  Graphic() = default;
  // Call from every setter that changes what the element draws.
  void Changed() {
    if (rect_) rect_->MarkChanged(OwnMaterial());
  }

 private:
  Color color_ = Color::White();
  Color tint_ = Color::White();
  bool raycastTarget_ = true;
  RectTransform* rect_ = nullptr;
};

}  // namespace engine
