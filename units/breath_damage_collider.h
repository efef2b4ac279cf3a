// The burning ground under a dragon's breath: a trigger box that hurts everything staying
// inside it during a short damage window that opens every `damageInterval` seconds. It does
// not tell friend from foe; the layer of its object decides whom it meets.
#pragma once

#include "platform/scene/behaviour.h"

class BreathDamageCollider : public engine::Behaviour {
 public:
  float damageInterval = 0.5f;
  // Runs all the time, also while the volume is switched off.
  float damageIntervalTimer = 0;
  // Open for one frame: every physics step of that frame damages again.
  bool damageActive = false;

  void OnUpdate() override;
  void OnContactStay(engine::Collider& other) override;
};
