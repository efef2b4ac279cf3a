// One side of the match: its castle (health, the fall), its mana, its selected floor and
// what the match setup gives it (profile, hand, floors, computer control).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/routine.h"
#include "profiles/profile.h"

namespace engine {
class SceneObject;
}
struct AttackDataRanged;
struct Card;
class CardUI;
class AimHelp;
class CastleUnit;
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
  // Projectiles this side's volleys have launched in the match.
  int64_t projectilesFired = 0;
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

  // Where and when the last volley that the computer was warned of lands; the computer
  // opponent decides from it whether to raise its shield.
  struct IncomingVolley {
    engine::Vec3 aimPoint;
    float flyTime = 0;
    int64_t frame = -1;  // -1: no warning yet
  };
  IncomingVolley incomingVolley;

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

  // What touch recognition calls for the side whose half of the screen a touch is on.
  // Positions and drags are on the 1920 x 1080 reference screen, y up; swipeLength is the
  // drag's share of the longer screen side.
  void TouchStart(engine::Vec2 position);
  void SwipeStart(engine::Vec2 startPosition, engine::Vec2 direction, float swipeLength);
  void SwipeActive(engine::Vec2 startPosition, engine::Vec2 direction, float swipeLength);
  void SwipeInactive();
  void SwipeEnd(engine::Vec2 startPosition, engine::Vec2 direction, float swipeLength);
  // A tap: a touch that ended without a drag.
  void TouchEnd();
  // Every frame the side has no touch at all; also while the side is disabled.
  void NoActiveInput();

  // The selected floor's volley. directionNormalized is the launch direction in the
  // battlefield's vertical plane (x toward the enemy, y up); it picks the arc and the
  // flight-time estimate, the targets come from the side's aim point.
  void FireProjectiles(engine::Vec2 directionNormalized, float velocity);
  // Starts the trebuchet's sweep, or releases it once the sweep is past its safety time.
  void TrebuchetFiringPhaseCheck();
  void StartFiringTrebuchet();
  // One frame of the sweep: the direction swings from straight up toward the enemy.
  void UpdateTrebuchetDirection();
  // The launch point the aim guide draws from for the selected floor.
  engine::Vec3 GetAimHelpPosition() const;
  // A volley aimed at opponentAimPos lands in projectileFlyTime seconds. Only a
  // computer-controlled side keeps the warning; it may raise the castle mage's shield.
  void AIActivateMage(engine::Vec3 opponentAimPos, float projectileFlyTime);

 private:
  // One volley's aim points, dealt out in turn to every projectile of its routines.
  struct Volley {
    std::vector<engine::Vec3> aimPoints;
    int32_t projectileIndex = 0;
    bool useLowTrajectory = false;
    float velocity = 0;
  };
  engine::Routine ProjectileVolleyRoutine(engine::Vec3 start, std::shared_ptr<Volley> volley, const Card* card);
  // Every volley this side has made; one that no routine holds any more is dealt out again,
  // aim-point storage and all.
  std::vector<std::shared_ptr<Volley>> volleys_;
  std::shared_ptr<Volley> NextVolley();
  // After a random delay of up to half a second, the defender plays `state` from its start.
  engine::Routine RandomizeAnimTime(CastleUnit* defender, const char* state);
  AimHelp* Aim() const;
  void HideAimGuide();
  void HideAimReadouts();
  const AttackDataRanged* SelectedAttack() const;
  bool VerticalSplit() const;

  // The floor buttons' and the hand's display layers.
  void SetDisplayLayers(bool on);
  // The computer's decision step; the card delays, floor cooldowns and castle shots it uses
  // are ComputerOpponent's, written once for either side.
  void AILogicUpdate();
  // Taps the mage's floor once the shield would still be up when a volley of flyTime lands.
  engine::Routine AIActivateMageRoutine(float flyTime);
  // The fallen castle's sound and particles: the one place the effects are started.
  void PlayCastleFallEffects();
  void KillDefenders();
};
