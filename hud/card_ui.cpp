#include "hud/card_ui.h"

#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "units/unit_spawner.h"

void CardUI::OnStart() {
  float total = 0;
  for (size_t i = 0; i < reserves.size(); ++i) total += ReserveHitPoints(i);
  if (MoraleManager* morale = MoraleManager::instance) morale->SetMaxMorale(playerIndex, total, false);
}

float CardUI::ReserveHitPoints(size_t slot) const {
  const Card* card = slot < cards.size() ? cards[slot] : nullptr;
  if (!card || slot >= reserves.size() || reserves[slot] <= 0) return 0;
  return card->hitPoints * static_cast<float>(reserves[slot] * card->squadRows * card->squadColumns);
}

void CardUI::InitializeCards() {
  // The slots' pictures arrive with the hand's interface; until then a card in place is all
  // there is to show.
  for (int i = 0; i < kSlots; ++i) cardCooldowns[i] = 0;
}

void CardUI::RefreshCooldowns() {
  for (int i = 0; i < kSlots; ++i) {
    unitReady[i] = true;
    cardCooldowns[i] = 0;
  }
}

void CardUI::DisableAllCards() {
  MoraleManager* morale = MoraleManager::instance;
  for (size_t i = 0; i < reserves.size(); ++i) {
    if (morale) morale->UpdateMorale(playerIndex, ReserveHitPoints(i));
    reserves[i] = 0;
    if (i < unitReady.size()) unitReady[i] = false;
  }
}

void CardUI::SpawnUnit(int32_t index) {
  if (index < 0 || index >= kSlots || !cards[index]) return;
  const GameManager* gm = GameManager::instance;
  Player* player = gm && playerIndex >= 0 && playerIndex < 2 ? gm->players[playerIndex] : nullptr;
  if (player && player->unitSpawner) player->unitSpawner->SpawnUnits(cards[index], -1);
}

void CardUI::CardTouched(int32_t handIndex) {
  if (handIndex < 0 || handIndex >= kSlots || !unitReady[handIndex] || reserves[handIndex] <= 0) return;
  --reserves[handIndex];
  SpawnUnit(handIndex);
}
