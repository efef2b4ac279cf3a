/*
 * Holds the attacking hand the computer plays in each campaign mission and builds its Profile from
 * it. The table keeps each card beside its reserves, so a pair is edited in one place; Column then
 * splits it into the two public arrays, which share their mission and slot indices.
 * LoadCampaignAIProfile starts from the default profile and overwrites both attacker lists with
 * one row of each, so the defenders stay as the catalogues gave them. The index is brought into
 * range before either array is read.
 */
#include "profiles/campaign_ai_loadouts.h"

#include <string>

#include "match/gvar.h"
#include "platform/core/log.h"
#include "profiles/file_io.h"

namespace {

// One slot of a hand. Column reads the fields through member pointers, so their types have to fit
// the elements of LoadoutRow and AmountsRow.
struct Slot {
  Card::CardId card;
  int32_t reserves;
};
using Mission = std::array<Slot, Profile::kLoadoutSize>;

constexpr Card::CardId Grunt = Card::CardId::Card_Grunt;
constexpr Card::CardId Archer = Card::CardId::Card_Archer;
constexpr Card::CardId Giant = Card::CardId::Card_Giant;
constexpr Card::CardId Knight = Card::CardId::Card_Knight;
constexpr Card::CardId Dragon = Card::CardId::Card_Dragon;
constexpr Card::CardId Ogre = Card::CardId::Card_Ogre;
constexpr Card::CardId Mage = Card::CardId::Card_Mage;

// One line per mission, the way the menu numbers them. A card may fill two slots of a hand
// (missions 6 and 11); each slot keeps its own reserves.
constexpr std::array<Mission, CampaignAILoadouts::kMissionCount> kMissions = {{
    {{{Grunt, 3}, {Knight, 1}, {Ogre, 1}, {Mage, 2}}},  // 1
    {{{Grunt, 3}, {Knight, 2}, {Giant, 1}, {Mage, 4}}},  // 2
    {{{Grunt, 4}, {Archer, 2}, {Ogre, 2}, {Giant, 1}}},  // 3
    {{{Grunt, 6}, {Archer, 3}, {Giant, 2}, {Dragon, 1}}},  // 4
    {{{Grunt, 7}, {Knight, 2}, {Ogre, 2}, {Dragon, 1}}},  // 5
    {{{Grunt, 10}, {Knight, 4}, {Giant, 3}, {Giant, 3}}},  // 6
    {{{Grunt, 9}, {Archer, 5}, {Knight, 2}, {Mage, 3}}},  // 7
    {{{Grunt, 10}, {Knight, 3}, {Ogre, 3}, {Mage, 4}}},  // 8
    {{{Grunt, 11}, {Archer, 4}, {Knight, 3}, {Dragon, 1}}},  // 9
    {{{Grunt, 12}, {Knight, 4}, {Giant, 2}, {Dragon, 1}}},  // 10
    {{{Grunt, 13}, {Ogre, 4}, {Ogre, 4}, {Dragon, 2}}},  // 11
    {{{Ogre, 8}, {Archer, 6}, {Giant, 4}, {Dragon, 3}}},  // 12
    {{{Ogre, 5}, {Archer, 8}, {Knight, 5}, {Dragon, 3}}},  // 13
    {{{Archer, 7}, {Grunt, 7}, {Ogre, 6}, {Dragon, 2}}},  // 14
    {{{Knight, 3}, {Archer, 7}, {Mage, 4}, {Dragon, 3}}},  // 15
    {{{Giant, 4}, {Archer, 4}, {Ogre, 5}, {Grunt, 9}}},  // 16
    {{{Giant, 4}, {Ogre, 6}, {Knight, 3}, {Dragon, 3}}},  // 17
    {{{Archer, 7}, {Mage, 5}, {Knight, 3}, {Dragon, 2}}},  // 18
    {{{Knight, 5}, {Grunt, 8}, {Archer, 6}, {Mage, 4}}},  // 19
    {{{Grunt, 8}, {Archer, 7}, {Ogre, 7}, {Knight, 4}}},  // 20
    {{{Dragon, 3}, {Giant, 5}, {Ogre, 8}, {Mage, 4}}},  // 21
    {{{Ogre, 9}, {Knight, 5}, {Grunt, 10}, {Dragon, 3}}},  // 22
    {{{Archer, 10}, {Ogre, 10}, {Mage, 5}, {Giant, 5}}},  // 23
    {{{Dragon, 3}, {Archer, 12}, {Mage, 6}, {Ogre, 8}}},  // 24
    {{{Grunt, 13}, {Archer, 7}, {Mage, 5}, {Giant, 3}}},  // 25
    {{{Giant, 5}, {Grunt, 10}, {Knight, 8}, {Dragon, 3}}},  // 26
    {{{Archer, 10}, {Mage, 6}, {Grunt, 10}, {Ogre, 6}}},  // 27
    {{{Knight, 5}, {Giant, 4}, {Grunt, 12}, {Dragon, 3}}},  // 28
    {{{Grunt, 14}, {Ogre, 6}, {Knight, 6}, {Dragon, 2}}},  // 29
    {{{Dragon, 3}, {Knight, 4}, {Grunt, 8}, {Archer, 12}}},  // 30
    {{{Archer, 10}, {Ogre, 10}, {Mage, 6}, {Giant, 6}}},  // 31
    {{{Grunt, 12}, {Giant, 5}, {Mage, 6}, {Dragon, 4}}},  // 32
    {{{Ogre, 7}, {Grunt, 13}, {Giant, 5}, {Dragon, 3}}},  // 33
    {{{Archer, 9}, {Knight, 6}, {Mage, 4}, {Dragon, 5}}},  // 34
    {{{Dragon, 4}, {Grunt, 14}, {Giant, 4}, {Knight, 8}}},  // 35
    {{{Dragon, 5}, {Archer, 10}, {Grunt, 15}, {Mage, 6}}},  // 36
}};

// Copies one field of every Slot into an array of its own, with `field` a pointer to member. For
// mission 6, &Slot::card gives row 5 as Grunt, Knight, Giant, Giant and &Slot::reserves gives it
// as 10, 4, 3, 3.
template <typename Row, typename Field>
constexpr std::array<Row, CampaignAILoadouts::kMissionCount> Column(Field field) {
  std::array<Row, CampaignAILoadouts::kMissionCount> column{};
  for (size_t m = 0; m < column.size(); ++m)
    for (size_t s = 0; s < Profile::kLoadoutSize; ++s) column[m][s] = kMissions[m][s].*field;
  return column;
}

}  // namespace

// Both arrays have constant initialisers, so they are filled before any dynamic initialisation
// runs and other static objects may read them while being built.
const std::array<CampaignAILoadouts::LoadoutRow, CampaignAILoadouts::kMissionCount> CampaignAILoadouts::attackerLoadout =
    Column<CampaignAILoadouts::LoadoutRow>(&Slot::card);
const std::array<CampaignAILoadouts::AmountsRow, CampaignAILoadouts::kMissionCount> CampaignAILoadouts::attackerAmounts =
    Column<CampaignAILoadouts::AmountsRow>(&Slot::reserves);

Profile CampaignAILoadouts::LoadCampaignAIProfile(int32_t missionIndex, const CardCatalogues& catalogues) {
  // The default defenders, and the default hand for a match outside the campaign.
  Profile profile = Profile::CreateDefaultProfile(catalogues);
  // Below 0 both attacker lists keep what CreateDefaultProfile put there; only the name is still
  // replaced.
  if (missionIndex < 0) {
    engine::Log::Info("Mission index " + std::to_string(missionIndex) +
                      " is not a campaign mission: the computer plays the default hand");
  } else {
    int32_t row = missionIndex;
    // Index 36 is the first one past the table: row becomes 35, the mission the menu shows as 36.
    // The warning prints the index and the row, both counted from 0.
    if (row >= kMissionCount) {
      row = kMissionCount - 1;
      engine::Log::Warning("Campaign mission index " + std::to_string(missionIndex) + " is past the last (" +
                           std::to_string(row) + "): the computer plays the last mission's hand");
    }
    // Cards and amounts have to come from the same row, since slot i of one list belongs to slot i
    // of the other. assign replaces the four default entries with four new ones, so the profile
    // still passes IsValid.
    profile.attackerLoadout.assign(attackerLoadout[row].begin(), attackerLoadout[row].end());
    profile.attackerAmounts.assign(attackerAmounts[row].begin(), attackerAmounts[row].end());
  }
  // Set on both paths, because the default profile comes with an empty name.
  profile.playerName = GVar::GetRandomOpponentName();
  return profile;
}
