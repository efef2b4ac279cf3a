// A side's hand of four unit cards: the card of each slot and how many more times it may be
// played. The match setup fills it; playing, countdowns and the slots' pictures build on it.
#pragma once

#include <array>
#include <cstdint>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/gvar.h"
#include "platform/scene/behaviour.h"

class CardUI : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::kCardUI;
  static constexpr int kSlots = GVar::offenceDeckSize;

  int32_t playerIndex = 0;
  std::array<const Card*, kSlots> cards{};
  std::array<int32_t, 4> reserves{};
  std::array<bool, kSlots> unitReady{};
  std::array<float, kSlots> cardCooldowns{};

  // Declares the hit points of every reserve as the side's unit morale.
  void OnStart() override;

  // Called by the match setup once `cards` and `reserves` are filled.
  void InitializeCards();
  // Every slot ready at once.
  void RefreshCooldowns();
  // The side is out of play: the unplayed reserves are written off as lost morale, one drain
  // per slot; no reserves left, nothing ready.
  void DisableAllCards();
  // What the slot's unplayed reserves are worth in hit points (0 without a card).
  float ReserveHitPoints(size_t slot) const;
  // Sends the slot's squad into a random lane of the side's spawner. Reserves, mana and the
  // slot's countdown are the card touch's business.
  void SpawnUnit(int32_t index);
  // A tap on slot handIndex: a ready slot with reserves left sends its squad.
  void CardTouched(int32_t handIndex);
};
