/*
 * Looks up the side's Player afresh for each event and drops the event silently when there is
 * none, so no pointer is kept from one match to the next. Swipe calls that carry a direction pass
 * it through the same flip, so a drag keeps one orientation from start to end.
 */
#include "input/game_input_logic.h"

#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/player.h"

using engine::Vec2;

Player* GameInputLogic::Side(int32_t player) {
  const GameManager* gm = GameManager::instance;
  // Negative sides are refused before the cast to size_t below, which would turn -1 into a huge
  // index.
  if (!gm || player < 0 || player >= static_cast<int32_t>(gm->players.size())) return nullptr;
  return gm->players[static_cast<size_t>(player)];
}

Vec2 GameInputLogic::Oriented(int32_t player, Vec2 direction) {
  // For side 1 in this layout (3, -2) becomes (3, 2); x keeps its sign.
  if (player == 1 && SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Horizontal)
    direction.y = -direction.y;
  return direction;
}

void GameInputLogic::TouchStart(int32_t player, Vec2 position) {
  if (Player* p = Side(player)) p->TouchStart(position);
}

void GameInputLogic::TouchEnd(int32_t player) {
  if (Player* p = Side(player)) p->TouchEnd();
}

// Only the direction is turned; startPosition goes on as it came.
void GameInputLogic::SwipeStart(int32_t player, Vec2 startPosition, Vec2 direction, float swipeLength) {
  if (Player* p = Side(player)) p->SwipeStart(startPosition, Oriented(player, direction), swipeLength);
}

void GameInputLogic::SwipeActive(int32_t player, Vec2 startPosition, Vec2 direction, float swipeLength) {
  if (Player* p = Side(player)) p->SwipeActive(startPosition, Oriented(player, direction), swipeLength);
}

void GameInputLogic::SwipeEnd(int32_t player, Vec2 startPosition, Vec2 direction, float swipeLength) {
  if (Player* p = Side(player)) p->SwipeEnd(startPosition, Oriented(player, direction), swipeLength);
}

void GameInputLogic::SwipeInactive(int32_t player) {
  if (Player* p = Side(player)) p->SwipeInactive();
}

void GameInputLogic::NoActiveInput(int32_t player) {
  if (Player* p = Side(player)) p->NoActiveInput();
}
