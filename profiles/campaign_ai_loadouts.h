// The computer's hand in each of the campaign's missions: four unit cards with fixed
// reserves per mission, in hand order. Fixed data; docs/CONTENT.md gives the intent.
#pragma once

#include <array>
#include <cstdint>

#include "match/card.h"
#include "profiles/card_catalogues.h"
#include "profiles/profile.h"

class CampaignAILoadouts {
 public:
  CampaignAILoadouts() = delete;

  static constexpr int32_t kMissionCount = 36;
  using LoadoutRow = std::array<Card::CardId, Profile::kLoadoutSize>;
  using AmountsRow = std::array<int32_t, Profile::kLoadoutSize>;

  // Row i is mission i (the menu shows i + 1).
  static const std::array<LoadoutRow, kMissionCount> attackerLoadout;
  static const std::array<AmountsRow, kMissionCount> attackerAmounts;

  // The computer's profile for a mission: copies of its rows (the profile may be changed
  // freely), the default defenders and a freshly drawn opponent name. An index below 0 (a
  // match against the computer outside the campaign) gives the default hand; one past the
  // last mission plays the last. Either is logged once.
  static Profile LoadCampaignAIProfile(int32_t missionIndex, const CardCatalogues& catalogues);
};
