// One side's saved hand: four unit cards with their reserves, four defender cards and the
// player's display name. Kept in the file of that side between runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/card.h"
#include "profiles/card_catalogues.h"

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

  // The default hand: entries of allAttackerCards, with these reserves, and the first four
  // entries of allDefenderCards (one per castle floor).
  static constexpr int32_t kDefaultAttackerEntries[kLoadoutSize] = {3, 4, 2, 1};
  static constexpr int32_t kDefaultAttackerAmounts[kLoadoutSize] = {8, 4, 2, 1};
  static constexpr int32_t kDefaultDefenderEntries[kLoadoutSize] = {0, 1, 2, 3};

  // The hand of a new player, taken from the catalogues by entry (above), no name. The
  // catalogues' order decides the hand; validated content holds enough entries. A catalogue
  // too short for an entry is logged; such a slot holds the catalogue's first card (any card
  // of its kind when the catalogue is empty), a unit slot with 0 reserves, so the profile
  // stays valid and the slot is never playable.
  static Profile CreateDefaultProfile(const CardCatalogues& catalogues);
  static Profile CreateDefaultProfile(const GameContent& content);

  bool operator==(const Profile&) const = default;
};
