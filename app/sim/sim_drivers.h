// Scripted play for headless matches, standing in for the fingers: each side plays its hand
// and fires its castle through the same entry points a touch reaches, between two frames.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/vector.h"

class Player;
class Unit;

class SimDrivers {
 public:
  // Elevation of a scripted slingshot shot before the floor's limits, in degrees.
  static constexpr float kShotElevation = 45;

  SimDrivers(bool spawn, bool volleys) : spawn_(spawn), volleys_(volleys) {}

  // Once before each frame of a running match; `matchSeconds` is scaled time since it came up.
  void BeforeFrame(double matchSeconds);

  // The enemy field unit nearest to the side's castle, or null.
  static const Unit* NearestEnemy(const Player& side);

 private:
  // Touches the first ready slot from where the last play left off, so the slots take turns
  // as their countdowns allow.
  void PlayHand(Player& side);
  // The first loaded slingshot or trebuchet floor fires at the nearest enemy squad.
  void FireFloors(Player& side);
  void Slingshot(Player& side, int32_t floor, engine::Vec3 target);

  bool spawn_ = false;
  bool volleys_ = false;
  std::array<int32_t, 2> nextSlot_{};
  // Where each side's running trebuchet sweep should come down.
  std::array<engine::Vec3, 2> sweepTarget_{};
};
