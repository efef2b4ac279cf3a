// Spins its object about y at 100 degrees per scaled second: it stands still while the
// time scale is 0.
#pragma once

#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

class Rotate : public engine::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 100;
  engine::Vec3 angle;

  void OnStart() override;
  void OnUpdate() override;
};
