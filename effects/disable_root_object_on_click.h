// Bound to interface controls: a close button hides the panel it sits in.
#pragma once

#include "platform/scene/behaviour.h"

class DisableRootObjectOnClick : public engine::Behaviour {
 public:
  // Hides the top object of this object's hierarchy.
  void DisableRootObject();
  // Hides this object's parent (nothing for a root object).
  void DisableParentObject();
};
