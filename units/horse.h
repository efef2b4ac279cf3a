// The knight's mount: the body a mounted pair walks with and the one enemies strike. It
// tramples smaller enemies as it goes, hands some hits on to its rider, may panic and throw
// him, and once riderless bolts sideways off the battlefield.
#pragma once

#include "units/unit.h"

struct AttackDataMelee;
class Knight;

class Horse : public Unit {
 public:
  // Past this distance from the battlefield's middle line a horse has left the field.
  static constexpr float kFieldHalfDepth = 8;

  // The card's HorseTrample attack.
  const AttackDataMelee* trampleAttack = nullptr;
  // Counts down every frame; the horse tramples while it is below 0.
  float trampleCooldownTimer = 0;
  // The rider it was spawned with.
  Knight* knight = nullptr;

 protected:
  void PostInstantiationActions() override;
  void PostInitializeUnit() override;
  void PostTimerUpdate(float dt) override;
  bool OverrideMovementUpdate() override;
  bool OverrideAttackUpdate() override;
  bool OverrideTakeDamage(float damage, bool critical, bool canBeParried) override;
  void PostDismountUnit() override;
  void PostUpdate() override;

 private:
  void Trample();
};
