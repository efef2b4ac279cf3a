#include "profiles/profile.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "match/enum_names.h"
#include "match/game_content.h"
#include "platform/core/log.h"

namespace {

// The ids at `entries` of `catalogue`. An entry past the end (or a null entry) takes the
// catalogue's first card, or `fallback` when it has none; `missing` says which slots did.
std::vector<Card::CardId> Entries(std::span<const Card* const> catalogue, std::span<const int32_t> entries,
                                  std::string_view catalogueName, Card::CardId fallback, std::vector<bool>& missing) {
  const Card::CardId standIn = !catalogue.empty() && catalogue.front() ? catalogue.front()->cardId : fallback;
  std::vector<Card::CardId> ids;
  int32_t needed = 0;
  for (const int32_t entry : entries) {
    // The cast turns a negative entry into a huge number, so one comparison rejects both ends of
    // the range, and it has to come before the catalogue is indexed.
    const bool present = static_cast<size_t>(entry) < catalogue.size() && catalogue[entry];
    ids.push_back(present ? catalogue[entry]->cardId : standIn);
    missing.push_back(!present);
    // Tracks the longest catalogue asked for: with three cards, default entries 3 and 4 are
    // missing and needed ends at 5.
    if (!present) needed = std::max(needed, entry + 1);
  }
  if (needed > 0) {
    engine::Log::Error("The default profile needs " + std::to_string(needed) + " entries of " + std::string(catalogueName) +
                       ", it has " + std::to_string(catalogue.size()) + ": the missing slots hold " + ToString(standIn));
  }
  return ids;
}

}  // namespace

bool Profile::IsValid() const {
  return attackerLoadout.size() == kLoadoutSize && defenderLoadout.size() == kLoadoutSize &&
         attackerAmounts.size() == kLoadoutSize;
}

Profile Profile::CreateDefaultProfile(const CardCatalogues& catalogues) {
  Profile profile;
  std::vector<bool> missingAttackers;
  std::vector<bool> missingDefenders;
  profile.attackerLoadout = Entries(catalogues.allAttackerCards, kDefaultAttackerEntries, "allAttackerCards",
                                    Card::CardId::Card_Grunt, missingAttackers);
  profile.defenderLoadout = Entries(catalogues.allDefenderCards, kDefaultDefenderEntries, "allDefenderCards",
                                    Card::CardId::Card_C_Archer, missingDefenders);
  // Entries pushes one flag per entry, so the flags line up with the slots. In the three-card case
  // the amounts become 0, 0, 2, 1 instead of 8, 4, 2, 1.
  for (size_t i = 0; i < Profile::kLoadoutSize; ++i)
    profile.attackerAmounts.push_back(missingAttackers[i] ? 0 : kDefaultAttackerAmounts[i]);
  return profile;
}

Profile Profile::CreateDefaultProfile(const GameContent& content) {
  return CreateDefaultProfile(CardCatalogues::Of(content));
}
