// Hides its object at its first frame: for objects that must exist, built and found, but
// not be seen until something shows them.
#pragma once

#include "platform/scene/behaviour.h"

class DisableObjectAtStart : public engine::Behaviour {
 public:
  void OnStart() override;
};
