// One side's saved hand: four unit cards with their reserves, four defender cards and the
// player's display name. Kept in the file of that side between runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/card.h"

class GameContent;

struct Profile {
  static constexpr size_t kLoadoutSize = 4;

  // Vectors rather than fixed arrays: a file may hold any length, and the game rejects
  // such a profile only after reading it (IsValid).
  std::vector<Card::CardId> attackerLoadout;
  std::vector<Card::CardId> defenderLoadout;
  std::vector<int32_t> attackerAmounts;
  // Empty until the player chooses a name; nullopt when the file holds the null record.
  std::optional<std::string> playerName = std::string();

  // The game's check after loading: each of the three arrays has exactly four entries.
  // Card ids and amounts are judged afterwards by ProfileCheck.
  bool IsValid() const;

  // Attacker catalogue entries 3, 4, 2 and 1 with 8, 4, 2 and 1 reserves, defender entries 0
  // to 3, an empty name. The catalogues' order decides the hand; validated content holds
  // enough entries.
  static Profile CreateDefaultProfile(const GameContent& content);

  bool operator==(const Profile&) const = default;
};
