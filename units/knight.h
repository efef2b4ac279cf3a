// The mounted knight: rides on a Horse, strikes a smaller enemy in passing while it has no
// target, engages only enemies at least as large as its horse while mounted, and picks the
// closest enemy ahead when its card targets specially. Thrown off, it fights on foot.
#pragma once

#include "units/unit.h"

struct AttackDataMelee;

class Knight : public Unit {
 public:
  // The card's KnightRide attack.
  const AttackDataMelee* rideAttack = nullptr;
  // Counts down every frame; the ride attack is tried while it is below 0.
  float rideAttackCooldownTimer = 0;

  // True when the knight keeps his seat: a draw below the game's ride skill.
  bool MakeRideCheck() const;

 protected:
  void PostInstantiationActions() override;
  void PostTimerUpdate(float dt) override;
  bool OverrideTargetSolver(Unit*& newTarget, TargetPriority& priority) override;
  bool OverrideMovementUpdate() override;
  void SpecialTargetCheck(OverlapBuffer& colliders, float& closestDist, engine::Collider*& closestUnit) override;

 private:
  void RideAttack();
};
