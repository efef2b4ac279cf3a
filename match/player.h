// One side of the match: its castle (health, the fall), its mana, its selected floor and
// what the match setup gives it (profile, hand, floors, computer control).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"
#include "profiles/profile.h"

namespace engine {
class SceneObject;
}
class CardUI;
class FloorSelectionUI;
class FollowTarget;
class ManaBar;
class Unit;
class UnitSpawner;

class Player : public engine::Behaviour {
 public:
  using FiringMode = PlayerFiringMode;
  static constexpr int kExecutionOrder = ExecutionOrder::kPlayer;
  static constexpr int kShootPositionCount = 10;

  // Set by the match setup.
  Profile profile;
  // On the castle's child 4: the side's lanes and spawn point.
  UnitSpawner* unitSpawner = nullptr;
  // 0: centre of floor 0's archers and the height of volleys; 4-6 floor 1, 7-8 floor 2,
  // 9 floor 3; 1-3 are not read.
  std::array<engine::SceneObject*, kShootPositionCount> shootPositions{};
  // The side's aim guide object (its line and circle come with aiming).
  engine::SceneObject* aimHelp = nullptr;
  int32_t playerIndex = 0;
  int32_t selectedFloor = 0;
  CardUI* cardUI = nullptr;
  ManaBar* manaBar = nullptr;
  FloorSelectionUI* floorUI = nullptr;
  FiringMode firingMode = FiringMode::Slingshot;
  int32_t trebuchetFiringPhase = 0;
  // Sweep progress (0-1) to the share of the 180-degree arc.
  engine::Curve trebuchetCurve;
  engine::SceneObject* brokenCastle = nullptr;
  // Name of the castle destruction effect's template.
  std::string deathParticles;
  float trebuchetFiringTimer = 0;
  engine::Vec2 trebuchetDirection;
  // The side's camera follower; only the side-by-side layout has one.
  FollowTarget* followTarget = nullptr;
  int32_t projectileIndex = 0;
  float rawMana = 0;
  float maxHealth = 200;
  float health = 0;
  bool AIControlled = false;
  std::vector<float> AICardActivationCooldowns;
  std::vector<float> AIShootCooldowns;
  float AIShootAtCastleTimer = 0;
  // The side's flying units since their spawn (the dragon reads them).
  std::vector<Unit*> activeFlyingUnits;
  bool isDestroyed = false;
  bool isActive = true;

  void OnCreate() override;
  // Registers the castle's share of the side's morale.
  void OnStart() override;
  void OnUpdate() override;

  // The side's own part of the match setup, after its cards are in place and before its
  // defenders are made.
  void CustomStart();
  // Adds `amount` (negative spends), capped at maxMana; no lower bound (the hand checks
  // affordability before it spends).
  void RechargeMana(float amount);
  // The castle falls once, when health first reaches 0; later damage is ignored.
  void TakeDamage(float damage);
  void DisablePlayer();
  void DisablePlayerUI();
  void SelectFloor(int32_t floor);

 private:
  // The floor buttons' and the hand's display layers.
  void SetDisplayLayers(bool on);
  float GetRandomCardCooldownForAI(int32_t index) const;
  // The fallen castle's sound and particles: the one place the effects are started.
  void PlayCastleFallEffects();
  void KillDefenders();
};
