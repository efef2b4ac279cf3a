// A trebuchet's rock: it bounces off the ground and rolls, ploughs through the units it meets,
// and deals damage scaled by the share of its launch speed it has left. Child 1 is its shadow.
#pragma once

#include "ballistics/projectile.h"

class CastleRock : public Projectile {
 public:
  void OnCreate() override;

 protected:
  bool IsRock() const override { return true; }
  void HitGround() override;
  void HitUnit(engine::Collider& other) override;
  float ScaleCastleDamage(float drawn) const override;
};
