#include "hud/card_ui.h"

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
  for (size_t i = 0; i < reserves.size(); ++i) {
    reserves[i] = 0;
    if (i < unitReady.size()) unitReady[i] = false;
  }
}
