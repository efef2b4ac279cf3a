// Hands a side's touch events to that side's Player. The drags of side 1 in the stacked
// layout are turned upside down first: its half of the screen faces the other way.
#pragma once

#include <cstdint>

#include "platform/core/vector.h"

class Player;

class GameInputLogic {
 public:
  GameInputLogic() = delete;

  static void TouchStart(int32_t player, engine::Vec2 position);
  static void TouchEnd(int32_t player);
  static void SwipeStart(int32_t player, engine::Vec2 startPosition, engine::Vec2 direction, float swipeLength);
  static void SwipeActive(int32_t player, engine::Vec2 startPosition, engine::Vec2 direction, float swipeLength);
  static void SwipeEnd(int32_t player, engine::Vec2 startPosition, engine::Vec2 direction, float swipeLength);
  static void SwipeInactive(int32_t player);
  static void NoActiveInput(int32_t player);

 private:
  // The side's Player, or nullptr when there is no match or no such side.
  static Player* Side(int32_t player);
  static engine::Vec2 Oriented(int32_t player, engine::Vec2 direction);
};
