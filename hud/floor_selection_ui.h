// A side's four castle floors: the defender card of each floor, its defenders (made once per
// match at the side's shoot positions), how many are ready and how many have died.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/gvar.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class SceneObject;
}
class Player;

class FloorSelectionUI : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::kFloorSelectionUI;
  static constexpr int kFloors = GVar::defenceDeckSize;
  // Floor 0's archers stand in two rows of ten, 3.4 world units across the battlefield.
  static constexpr float kFormationScale = 3.4f;

  int32_t playerIndex = 0;
  std::array<const Card*, kFloors> cards{};
  std::array<int32_t, kFloors> shootersReady{};
  // Per floor, in creation order; sized 20, 3, 2, 1 when the defenders are made.
  std::array<std::vector<engine::SceneObject*>, kFloors> castleUnits;
  std::array<int32_t, kFloors> deadShooters{};
  std::array<float, kFloors> cardCooldowns{};

  // The countdown of every floor restarts at its card's reload time.
  void InitializeDefenderCards();
  // Copies each floor card's template onto the floor (once per match).
  void InstantiateDefenders();
  void DefenderDied(int32_t floorIndex);
  void RefreshCooldowns();
  int32_t Alive(int32_t floorIndex) const;

  // The 20 places of floor 0's formation, before scaling and mirroring: row r, column c at
  // index 10r + c; the back row stands 2/27 behind and half a column aside.
  static std::array<engine::Vec3, 20> FormationOffsets();

 private:
  Player* Owner() const;
  engine::SceneObject* MakeDefender(const Card& card, int32_t floor, engine::Vec3 at,
                                    std::set<std::string, std::less<>>& reported);
};
