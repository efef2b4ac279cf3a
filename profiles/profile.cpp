#include "profiles/profile.h"

#include <cassert>

#include "match/game_content.h"

bool Profile::IsValid() const {
  return attackerLoadout.size() == kLoadoutSize && defenderLoadout.size() == kLoadoutSize &&
         attackerAmounts.size() == kLoadoutSize;
}

Profile Profile::CreateDefaultProfile(const GameContent& content) {
  const auto& attackers = content.AllAttackerCards();
  const auto& defenders = content.AllDefenderCards();
  assert(attackers.size() >= 5 && defenders.size() >= 4 && "the content validator guarantees the default hand");
  Profile profile;
  for (size_t entry : {3, 4, 2, 1}) profile.attackerLoadout.push_back(attackers[entry]->cardId);
  for (size_t entry : {0, 1, 2, 3}) profile.defenderLoadout.push_back(defenders[entry]->cardId);
  profile.attackerAmounts = {8, 4, 2, 1};
  return profile;
}
