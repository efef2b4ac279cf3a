// Tells a layout group what size an element wants, or that it keeps out of the layout.
#pragma once

#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {

class LayoutElement : public Behaviour {
 public:
  bool IgnoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool on) { ignoreLayout_ = on; }
  // Negative: not set (the element's own preferred size counts).
  float PreferredWidth() const { return preferred_.x; }
  float PreferredHeight() const { return preferred_.y; }
  void SetPreferredWidth(float w) { preferred_.x = w; }
  void SetPreferredHeight(float h) { preferred_.y = h; }

 private:
  bool ignoreLayout_ = false;
  Vec2 preferred_{-1, -1};
};

}  // namespace engine
