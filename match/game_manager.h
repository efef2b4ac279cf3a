// The match singleton of "GameScene": the game mode, both sides, the card catalogues, the
// side and state colours and the layer masks. Its first frame sets the match up: for side 0
// and then side 1 the profile, the hand, the floors, the side's own start, its defenders and
// floor 0 selected.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "profiles/card_catalogues.h"

class GameContent;
class Player;

class GameManager : public engine::Behaviour {
 public:
  using GameMode = GameManagerGameMode;
  static constexpr int kExecutionOrder = ExecutionOrder::kGameManager;
  static constexpr int kTargetFrameRate = 60;

  static inline GameManager* instance = nullptr;

  GameMode gameMode = GameMode::Local;
  std::vector<engine::Color> playerColors;
  // Side `side`'s colour, or null for a side the match has no colour for.
  const engine::Color* PlayerColor(int32_t side) const {
    return side >= 0 && static_cast<size_t>(side) < playerColors.size() ? &playerColors[static_cast<size_t>(side)] : nullptr;
  }
  // Card and floor frames: 0 ready / selected, 1 available, 2 counting down, 3 exhausted.
  std::vector<engine::Color> UIColors;
  std::vector<const Card*> allAttackerCards;
  std::vector<const Card*> allDefenderCards;
  std::array<Player*, 2> players{};
  bool loadoutModeActive = false;
  Card::Type loadoutMode = Card::Type::Defender;
  // Each holds exactly the layer its name says (the scene checks them when it loads).
  uint32_t terrainMask = 0;
  uint32_t P1UnitMask = 0, P1CastleUnitMask = 0, P1CastleMask = 0;
  uint32_t P2UnitMask = 0, P2CastleUnitMask = 0, P2CastleMask = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

  CardCatalogues Catalogues() const { return {allAttackerCards, allDefenderCards}; }
  const std::shared_ptr<const GameContent>& Content() const { return content_; }

 private:
  void SetupPlayerCards();
  void SetupPlayer(Player& player);
  // Once the result screen shows, a new touch or click brings back the main menu.
  void LeaveResultScreenOnTouch();

  // Keeps the catalogues' cards alive for the match.
  std::shared_ptr<const GameContent> content_;
  bool leftResultScreen_ = false;
};
