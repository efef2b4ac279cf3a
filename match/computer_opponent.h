// The computer's decisions for one side: which cards to play, which floor fires at what, and
// when to raise the castle mage's shield. The timers live in the side's Player; this is the
// logic over them, written once for either side.
//
// The game only ever lets the computer play side 1 (Player::CustomStart). Everything here reads
// "own" and "enemy" from the side's playerIndex, so the same logic plays side 0 mirrored: own
// and enemy side swapped, side 1's units as targets, the castles' roles exchanged. That is what
// ControlSide is for, and only tools (the sim, a watch mode) call it for side 0.
#pragma once

#include <cstdint>

#include "platform/core/vector.h"

class Player;
class Unit;

class ComputerOpponent {
 public:
  explicit ComputerOpponent(Player& side) : side_(side) {}

  // Hands the side to the computer: computer control on, every card timer at a fresh delay
  // and every floor timer at AICooldownBetweenShots (the castle timer keeps its value). Call
  // once the side's hand and floors are in place.
  void ControlSide();

  // The decision step of one frame (scaled frame time).
  void AILogicUpdate();
  // A fresh delay for hand slot `index`: two draws, the base one first.
  float GetRandomCardCooldownForAI(int32_t index) const;
  // After a shot from floor `index` that floor waits its own longer range and the others
  // AICooldownBetweenShots; -1 (a failed search) puts all three at AICooldownBetweenShots.
  void AISetDefenderCooldowns(int32_t index);
  void AIShootAtCastle();
  // True when the shield should go up against a volley landing at `aimPoint`: the side is
  // computer-controlled, its mage floor is loaded, the volley comes down no more than 3 units
  // in front of the castle, and the activation draw passes (drawn only then).
  bool ShouldActivateMage(engine::Vec3 aimPoint) const;
  // Seconds to wait before tapping the mage's floor so the shield is up as the volley lands;
  // 0 when there is no time to spare.
  float MageWait(float flyTime) const;

 private:
  Player* Enemy() const;
  void ShootAtUnit(const Unit& target, int32_t floor, float velocity);
  // The launch speed of floor 0 at a target at `targetX`: slower the nearer it is.
  float Floor0Velocity(float targetX) const;

  Player& side_;
};
