/*
 * Maps an element's rectangle to screen pixels and, whenever a colour really changes, marks its
 * RectTransform so that what was drawn gets rebuilt.
 */
#include "platform/ui/graphic.h"

#include "platform/scene/scene_object.h"

namespace engine {

UiQuad UiDrawContext::Quad(const UiRect& r) const {
  const UiMatrix& m = frame.toScreen;
  return {{m.Apply({r.x, r.y}), m.Apply({r.x, r.y + r.height}), m.Apply({r.x + r.width, r.y + r.height}),
           m.Apply({r.x + r.width, r.y})}};
}

float UiDrawContext::VerticalScale() const {
  const UiMatrix& m = frame.toScreen;
  return Vec2{m.c, m.d}.Length();
}

void Graphic::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  Changed();
}

void Graphic::SetStateTint(Color c) {
  if (c == tint_) return;
  tint_ = c;
  Changed();
}

Vec2 Graphic::PreferredSize() const { return rect_ ? rect_->Rect().Size() : Vec2{}; }

// Changed() does nothing while rect_ is null, so colours set earlier are first announced by the
// call at the end.
void Graphic::OnCreate() {
  rect_ = RectTransform::Ensure(Object());
  rect_->Link(this);
  Changed();
}

}  // namespace engine
