// Turns its object by `rotateAmount` degrees per real second: it keeps turning while the
// time scale is 0 (the loading screen, the menu).
#pragma once

#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

class Rotator : public engine::Behaviour {
 public:
  engine::Vec3 rotateAmount{0, 0, -10};

  void OnUpdate() override;
};
