// The giant: a blow that hits an area ahead of it, a stomp around it when nothing is within
// reach of the blow, and a body that falls forward at death and crushes the units of either
// side that stand in front of it.
#pragma once

#include "platform/core/vector.h"
#include "units/unit.h"

class Giant : public Unit {
 public:
  // The fall lands this long after death, on a box this far ahead along the march.
  static constexpr float kCrushDelay = 1.35f;
  static constexpr float kCrushReach = 1.45f;
  static constexpr engine::Vec3 kCrushHalfExtents{1.25f, 1, 0.6f};

 protected:
  void PostInstantiationActions() override;
  bool OverrideTargetSolver(Unit*& newTarget, TargetPriority& priority) override;
  bool OverrideAttackUpdate() override;
  void PostDeathActions() override;

 private:
  engine::Routine CrushRoutine();
};
