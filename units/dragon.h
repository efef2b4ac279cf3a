// The flying unit: it crosses the battlefield at a constant speed, weaving on three periodic
// curves, breathes fire on the ground once per weave when that hurts the enemy more than its
// own side, duels an enemy dragon instead when one is in the air, and falls along its path
// when killed, crushing whatever it lands on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "units/unit.h"

namespace engine {
class BoxCollider;
class ParticleSystem;
}  // namespace engine
class Player;

class Dragon : public Unit {
 public:
  // Functions of a phase in [0, 1], each scaled by its multiplier: along the direction of
  // travel, height over the flight height, sideways.
  engine::Curve xMovement, yMovement, zMovement;
  engine::SceneObject* shootPos = nullptr;  // the mouth
  // About one second ahead; where enemy dragons aim.
  engine::Vec3 futurePos;
  std::string breathParticleTemplate;
  std::string breathDamageColliderTemplate;
  std::vector<engine::Collider*> additionalColliders;
  Dragon* dragonTarget = nullptr;
  float xCurveTime = 10, yCurveTime = 10, zCurveTime = 10;
  float xCurveTimer = 0, yCurveTimer = 0, zCurveTimer = 0;
  float xMult = 6, yMult = 4, zMult = 1.2f;
  float curveTimeMin = 10, curveTimeMax = 10;
  float customAttackTimer = 0;
  bool glideAttackActive = false;
  // On the ground, on the battlefield's centre line, 6 ahead.
  engine::Vec3 targetPos;
  engine::Vec3 targetPosGlideStart;
  engine::BoxCollider* breathDamageCollider = nullptr;
  engine::ParticleSystem* breathParticles = nullptr;
  // The breath's particle systems, its leader's among them. Only they read the mouth's turn
  // (the shots leave from its place): the step turns the mouth only while one of them is alive,
  // and the glide turns it itself before they play.
  std::vector<engine::ParticleSystem*> breathSystems;
  uint32_t shadowCastMask = 0;

  // The weave's offset from the base position at the three curve times.
  engine::Vec3 CurveOffset(float xTime, float yTime, float zTime) const;

  // The breath volume lives apart from the dragon; it goes out with the dragon's object.
  void OnDisable() override;

 protected:
  void PostInstantiationActions() override;
  void PostInitializeUnit() override;
  void PostDeathActions() override;
  bool OverrideAttackTargetUpdate() override;
  bool OverrideMovementUpdate() override;
  void PostUpdate() override;
  void FallToGround() override;

 private:
  void GetTarget();
  bool BreathShows() const;
  void StartGlideAttack();
  void StopGlideAttack();
  engine::Routine ResizeBreathCollider();
  void ShapeBreathCollider(engine::Vec3 tail, engine::Vec3 head);
  Player* Opponent() const;
};
