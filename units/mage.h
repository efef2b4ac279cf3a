// The field mage: walks a lane and fights like any unit, and every spell cooldown stands
// still for its casting time to raise a deflect shield where it stands.
#pragma once

#include "units/deflect.h"
#include "units/unit.h"

class Mage : public Unit {
 public:
  Deflect deflect;

 protected:
  void PostInstantiationActions() override;
  bool OverrideAttackTargetUpdate() override;

 private:
  void CastSpell();
};
