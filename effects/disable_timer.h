// Hides its object once `timer` scaled seconds have run out. The countdown is not restored
// when the object is shown again, so a re-shown object hides itself in its next frame.
#pragma once

#include "platform/scene/behaviour.h"

class DisableTimer : public engine::Behaviour {
 public:
  float timer = 0;

  explicit DisableTimer(float seconds = 0) : timer(seconds) {}
  void OnUpdate() override;
};
