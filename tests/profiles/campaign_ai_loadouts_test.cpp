/*
 * Checks the table of computer attackers, one row of cards and reserves per campaign mission, and
 * the profiles built from it. The first tests read the table directly: against the shipped unit
 * catalogue, against literal rows, and by gold worth. The later ones go through
 * LoadCampaignAIProfile, which joins a row with the default defenders and a drawn opponent name,
 * and which must cope with indices outside the table. Rows are counted from 0, so index 5 is the
 * mission that comments call 6.
 */
#include "profiles/campaign_ai_loadouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <ostream>
#include <string>

#include "match/content_loader.h"
#include "match/enum_names.h"
#include "match/gvar.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "profiles/file_io.h"

using engine::LogCapture;
using engine::LogLevel;
using Id = Card::CardId;
using Missions = CampaignAILoadouts;

namespace {

// The static handle is filled on the first call and kept until the program ends, so the returned
// reference and the card pointers reached through it stay valid across tests.
const GameContent& Content() {
  static const auto content = ContentLoader::Shared();
  return *content;
}
CardCatalogues Catalogues() { return CardCatalogues::Of(Content()); }

// Copies a row into a vector so that it compares directly with a Profile's fields and with literal
// lists. The index must be from 0 to kMissionCount - 1.
std::vector<Id> Hand(int mission) {
  return {Missions::attackerLoadout[mission].begin(), Missions::attackerLoadout[mission].end()};
}
std::vector<int32_t> Reserves(int mission) {
  return {Missions::attackerAmounts[mission].begin(), Missions::attackerAmounts[mission].end()};
}

TEST(CampaignAILoadoutsTest, EveryMissionIsAPlayableHandOfTheUnitCatalogue) {
  const auto& attackers = Content().AllAttackerCards();
  for (int m = 0; m < Missions::kMissionCount; ++m) {
    SCOPED_TRACE("mission index " + std::to_string(m));
    for (size_t slot = 0; slot < Profile::kLoadoutSize; ++slot) {
      const Id id = Missions::attackerLoadout[m][slot];
      const auto card = std::find_if(attackers.begin(), attackers.end(), [&](const Card* c) { return c->cardId == id; });
      // Has to be an ASSERT: the next line dereferences card, which must not be the end iterator.
      ASSERT_NE(card, attackers.end()) << ToString(id) << " is not in allAttackerCards";
      EXPECT_EQ((*card)->type, Card::Type::Unit);
      EXPECT_GT(Missions::attackerAmounts[m][slot], 0);
    }
  }
}

TEST(CampaignAILoadoutsTest, TheTableHoldsTheAuthoredRows) {
  EXPECT_EQ(Hand(0), (std::vector<Id>{Id::Card_Grunt, Id::Card_Knight, Id::Card_Ogre, Id::Card_Mage}));
  EXPECT_EQ(Reserves(0), (std::vector<int32_t>{3, 1, 1, 2}));
  EXPECT_EQ(Hand(35), (std::vector<Id>{Id::Card_Dragon, Id::Card_Archer, Id::Card_Grunt, Id::Card_Mage}));
  EXPECT_EQ(Reserves(35), (std::vector<int32_t>{5, 10, 15, 6}));
  EXPECT_EQ(Reserves(15), (std::vector<int32_t>{4, 4, 5, 9}));

  // Missions 1 and 8, 23 and 31 share a hand with other reserves.
  EXPECT_EQ(Hand(0), Hand(7));
  EXPECT_NE(Reserves(0), Reserves(7));
  EXPECT_EQ(Hand(22), Hand(30));
  EXPECT_NE(Reserves(22), Reserves(30));
  // Missions 6 and 11 stand one card in two slots, each with its own reserves.
  EXPECT_EQ(Hand(5)[2], Id::Card_Giant);
  EXPECT_EQ(Hand(5)[3], Id::Card_Giant);
  // Pins the total of the two Giant slots, not how the 6 is split between them.
  EXPECT_EQ(Reserves(5)[2] + Reserves(5)[3], 6);
  EXPECT_EQ(Hand(10)[1], Id::Card_Ogre);
  EXPECT_EQ(Hand(10)[2], Id::Card_Ogre);
}

// The difficulty curve docs/CONTENT.md describes, at the shipped gold prices.
TEST(CampaignAILoadoutsTest, EveryThirdOfTheCampaignIsDearerThanTheLast) {
  // A row's worth is the sum over its slots of the card's goldCost times its reserve.
  auto worth = [](int m) {
    int32_t gold = 0;
    for (size_t s = 0; s < Profile::kLoadoutSize; ++s)
      gold += Content().GetCard(Missions::attackerLoadout[m][s])->goldCost * Missions::attackerAmounts[m][s];
    return gold;
  };
  // 3 Grunts, 1 Knight, 1 Ogre and 2 Mages come to 510 gold, so changing the price of one of these
  // cards changes this number too.
  EXPECT_EQ(worth(0), 510);
  int32_t dearest = 0;
  for (int m = 1; m < Missions::kMissionCount; ++m) {
    EXPECT_GT(worth(m), worth(0)) << "mission index " << m;
    dearest = std::max(dearest, worth(m));
  }
  // Index 30 is the peak, so the campaign does not simply climb to its last mission; a tie with
  // another row would pass.
  EXPECT_EQ(dearest, worth(30));
  int32_t previous = 0;
  for (int third = 0; third < 3; ++third) {
    int32_t sum = 0;
    // The thirds are indices 0-11, 12-23 and 24-35. Only their sums must rise, so a single mission
    // may be cheaper than the one before it. The fixed 12 ties this loop to a campaign of 36
    // missions.
    for (int m = third * 12; m < third * 12 + 12; ++m) sum += worth(m);
    EXPECT_GT(sum, previous) << "third " << third;
    previous = sum;
  }
}

TEST(CampaignAILoadoutsTest, TheComputersProfileIsACopyWithDefaultDefendersAndAFreshName) {
  engine::RandomStateGuard random;
  const Profile defaults = Profile::CreateDefaultProfile(Catalogues());
  LogCapture log;

  // The name follows the second scripted value, 5 here and 77 below. The second load keeps mission
  // index 5 and still gets name 77, which shows that the name does not come from the mission.
  engine::Random::Script({0.9, 5});
  Profile first = Missions::LoadCampaignAIProfile(5, Catalogues());
  EXPECT_TRUE(first.IsValid());
  EXPECT_EQ(first.attackerLoadout, Hand(5));
  EXPECT_EQ(first.attackerAmounts, Reserves(5));
  EXPECT_EQ(first.defenderLoadout, defaults.defenderLoadout);
  EXPECT_EQ(first.playerName, std::string(GVar::opponentNames[5]));

  // What an editor might do to side 1's profile after the match must not reach the table.
  first.attackerLoadout[0] = Id::Card_Dragon;
  first.attackerAmounts[0] = 99;
  // Compared with literals because Hand and Reserves read the table again and would agree with a
  // damaged one.
  EXPECT_EQ(Hand(5)[0], Id::Card_Grunt);
  EXPECT_EQ(Reserves(5)[0], 10);

  engine::Random::Script({0.9, 77});
  const Profile second = Missions::LoadCampaignAIProfile(5, Catalogues());
  EXPECT_EQ(second.attackerLoadout, Hand(5));
  EXPECT_EQ(second.attackerAmounts, Reserves(5));
  EXPECT_EQ(second.playerName, std::string(GVar::opponentNames[77]));
  EXPECT_TRUE(log.Lines().empty());
}

struct OutOfRange {
  const char* name;
  int32_t missionIndex;
  int playedRow;  // -1: the default hand
  LogLevel level;
};

// GoogleTest finds this overload through the parameter's type and prints the case name in place of
// the raw bytes.
void PrintTo(const OutOfRange& c, std::ostream* out) { *out << c.name; }

class OutOfRangeMissionTest : public testing::TestWithParam<OutOfRange> {};

// Below 0 the default hand is played with an Info line; past the end the last row, 35, is played
// with a Warning.
TEST_P(OutOfRangeMissionTest, NeverReadsOutsideTheTableAndSaysSoOnce) {
  const OutOfRange& c = GetParam();
  const Profile defaults = Profile::CreateDefaultProfile(Catalogues());
  LogCapture log;
  const Profile profile = Missions::LoadCampaignAIProfile(c.missionIndex, Catalogues());
  EXPECT_TRUE(profile.IsValid());
  EXPECT_EQ(profile.attackerLoadout, c.playedRow < 0 ? defaults.attackerLoadout : Hand(c.playedRow));
  EXPECT_EQ(profile.attackerAmounts, c.playedRow < 0 ? defaults.attackerAmounts : Reserves(c.playedRow));
  EXPECT_EQ(profile.defenderLoadout, defaults.defenderLoadout);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, c.level);
  // The line must quote the index that was asked for, such as 36, and not the row played instead.
  EXPECT_NE(log.Lines()[0].text.find(std::to_string(c.missionIndex)), std::string::npos) << log.Lines()[0].text;
}

// 36 is the first index past the table, and the two INT limits would expose arithmetic that
// overflows before the range check. The case names become part of the test names, so they may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Indices, OutOfRangeMissionTest,
                         testing::Values(OutOfRange{"OutsideTheCampaign", -1, -1, LogLevel::Info},
                                         OutOfRange{"FarBelow", INT_MIN, -1, LogLevel::Info},
                                         OutOfRange{"AfterTheLast", 36, 35, LogLevel::Warning},
                                         OutOfRange{"FarAbove", INT_MAX, 35, LogLevel::Warning}),
                         [](const testing::TestParamInfo<OutOfRange>& info) { return std::string(info.param.name); });

}  // namespace
