// The two authored card lists that default hands are built from, by entry index. A view:
// whoever owns the lists (the loaded content now, the match's manager later) keeps them alive.
#pragma once

#include <span>

#include "match/card.h"
#include "match/game_content.h"

struct CardCatalogues {
  std::span<const Card* const> allAttackerCards;
  std::span<const Card* const> allDefenderCards;

  static CardCatalogues Of(const GameContent& content) {
    return {content.AllAttackerCards(), content.AllDefenderCards()};
  }
};
