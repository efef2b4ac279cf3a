// Small lookups shared across the match: cards by id, a side's opponent, which units and
// projectiles the two loaded hands need, card names, the swipe-to-speed mapping, cached
// number texts, the one overlap buffer and the ids of the animated material properties.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Collider;
}
class Player;
class TrajectoryTools;
class UITools;

class Tools : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::kTools;
  static constexpr int kOverlapBufferSize = 256;
  // 0 to 100: the aim read-out shows 100 % at full power.
  static constexpr int kSmallIntCount = 101;

  static inline Tools* instance = nullptr;
  // The card flash and blink curves' owner, on this object; set by the scene.
  UITools* uiTools = nullptr;
  // The accuracy curves' owner, on this object; set by the scene.
  TrajectoryTools* trajectoryTools = nullptr;
  // Every overlap query of the game writes here and its caller reads the results before the
  // next query: one game thread, no waits in between. Further hits than 256 are not reported.
  static inline std::array<engine::Collider*, kOverlapBufferSize> rcColliderArray{};
  static inline int32_t rcColliderArrayLength = 0;
  static inline std::array<std::string, kSmallIntCount> smallIntString{};

  static const int cooldownID;
  static const int colorOnID;
  static const int colorID;
  static const int flashColorID;
  static const int flashAmountID;

  void OnCreate() override;
  void OnDestroy() override;

  static const std::string& GetSmallIntString(int i);
  static float CalculateVelocityFromSwipeLength(float swipeLength);
  // Unit cards first, then defender cards; null with "<CardId name> not found" otherwise.
  static const Card* GetCardWithId(Card::CardId id);
  static Player* GetOpponent(int32_t playerIndex);
  static bool LoadoutsContainUnit(Card::CardId id);
  static bool LoadoutsContainProjectile(ProjectileId id);
  static std::string GetCardName(const Card* card);

 private:
  static bool CardContainsProjectile(const Card* card, ProjectileId id);
};
