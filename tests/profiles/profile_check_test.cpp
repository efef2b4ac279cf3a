/*
 * Checks how ProfileCheck::Judge turns a stored profile into the one that is used, and what it
 * reports on the way. Each judgement holds the resulting profile in used and a list of findings,
 * and the tests compare both, including the exact wording of some findings. Single bad cards and
 * reserves are repaired slot by slot, while arrays of the wrong length cost the whole profile.
 * Loadouts are judged against the loaded game content; campaign progress needs none and is tested
 * without the fixture.
 */
#include "profiles/profile_check.h"

#include <gtest/gtest.h>

#include "match/content_loader.h"

using Id = Card::CardId;
using Kind = ProfileFinding::Kind;

namespace {

class ProfileCheckTest : public testing::Test {
 protected:
  // The tests dereference content_ without a check of their own; the fatal failure here keeps them
  // from running on a null pointer.
  void SetUp() override { ASSERT_NE(content_, nullptr) << "the game's content did not load"; }

  // The fixed name is not the default one, so a test can tell a repaired profile, which keeps
  // "Ann", from one replaced as a whole.
  static Profile Stored(std::vector<Id> attackers, std::vector<Id> defenders, std::vector<int32_t> amounts) {
    Profile p;
    p.attackerLoadout = std::move(attackers);
    p.defenderLoadout = std::move(defenders);
    p.attackerAmounts = std::move(amounts);
    p.playerName = "Ann";
    return p;
  }

  std::shared_ptr<const GameContent> content_ = ContentLoader::Shared();
};

}  // namespace

TEST_F(ProfileCheckTest, TheDefaultProfileTakesTheCataloguesEntriesInTheirOrder) {
  const Profile p = Profile::CreateDefaultProfile(*content_);
  // Knight comes before Giant although its id is higher (3 against 2): the order is the
  // catalogue's, not that of the ids.
  EXPECT_EQ(p.attackerLoadout, (std::vector<Id>{Id::Card_Grunt, Id::Card_Archer, Id::Card_Knight, Id::Card_Giant}));
  EXPECT_EQ(p.defenderLoadout, (std::vector<Id>{Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage}));
  EXPECT_EQ(p.attackerAmounts, (std::vector<int32_t>{8, 4, 2, 1}));
  EXPECT_EQ(p.playerName, "");
  EXPECT_TRUE(ProfileCheck::Judge(p, *content_).Valid());
}

// Any card of the slot's kind is taken as stored, repeats and a mage off floor 3 included.
TEST_F(ProfileCheckTest, CardsOfTheRightKindAreKeptAnywhere) {
  // The reserves include 0 and 99, the two ends of the accepted range.
  const Profile p = Stored({Id::Card_Dragon, Id::Card_Dragon, Id::Card_Mage, Id::Card_Ogre},
                           {Id::Card_C_Mage, Id::Card_C_Archer, Id::Card_C_Archer, Id::Card_C_Archer}, {0, 99, 1, 50});
  const auto judgement = ProfileCheck::Judge(p, *content_);
  EXPECT_TRUE(judgement.Valid()) << judgement.findings[0].text;
  EXPECT_EQ(judgement.used, p);
}

TEST_F(ProfileCheckTest, EachWrongCardFallsBackToTheDefaultCardOfItsPosition) {
  // Three wrong cards on each side, which makes the six findings below. The last slot of each side
  // holds a proper card.
  const Profile p = Stored({Id::Card_Horse, Id::Card_C_Archer, static_cast<Id>(12), Id::Card_Giant},
                           {Id::Card_Knight, Id::Card_Knight, static_cast<Id>(200), Id::Card_C_Mage}, {8, 4, 2, 1});
  const auto judgement = ProfileCheck::Judge(p, *content_);
  EXPECT_EQ(judgement.used.attackerLoadout,
            (std::vector<Id>{Id::Card_Grunt, Id::Card_Archer, Id::Card_Knight, Id::Card_Giant}));
  EXPECT_EQ(judgement.used.defenderLoadout,
            (std::vector<Id>{Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage}));
  EXPECT_EQ(judgement.used.playerName, "Ann");
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(judgement.findings.size(), 6u);
  for (const auto& finding : judgement.findings) {
    EXPECT_EQ(finding.kind, Kind::WrongCardId);
    EXPECT_NE(finding.text.find("\"Wrong CardId in profile\""), std::string::npos) << finding.text;
  }
  EXPECT_EQ(judgement.findings[0].text,
            "attackerLoadout[0]: Card_Horse is not one of the hand's unit cards; the game logs \"Wrong CardId in "
            "profile\" and uses the default Card_Grunt there");
  // Findings run through the attackers first and then the defenders, so index 2 is the attacker
  // with id 12 and index 3 the first defender.
  EXPECT_NE(judgement.findings[2].text.find("attackerLoadout[2]: id 12, which names no card, is not"), std::string::npos)
      << judgement.findings[2].text;
  EXPECT_NE(judgement.findings[3].text.find("defenderLoadout[0]: Card_Knight is not one of the castle's defender cards"),
            std::string::npos)
      << judgement.findings[3].text;
}

TEST_F(ProfileCheckTest, ReservesAreClampedToTheNumbersTheHandCanShow) {
  const auto judgement = ProfileCheck::Judge(
      Stored({Id::Card_Grunt, Id::Card_Archer, Id::Card_Knight, Id::Card_Giant},
             {Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage}, {-5, 4, 100, INT32_MAX}),
      *content_);
  // -5 rises to 0, 100 and INT32_MAX drop to 99, and 4 stays as it is, hence three findings for
  // four slots.
  EXPECT_EQ(judgement.used.attackerAmounts, (std::vector<int32_t>{0, 4, 99, 99}));
  ASSERT_EQ(judgement.findings.size(), 3u);
  EXPECT_EQ(judgement.findings[0].kind, Kind::ReserveClamped);
  EXPECT_EQ(judgement.findings[0].text, "attackerAmounts[0]: -5 is outside 0 to 99; the game uses 0");
}

TEST_F(ProfileCheckTest, AProfileWithoutFourEntriesIsReplacedWhole) {
  // Card_Horse would be a wrong card if its slot were judged. The defenders have their four
  // entries, so the message doesn't mention them.
  const auto judgement = ProfileCheck::Judge(
      Stored({Id::Card_Horse}, {Id::Card_C_Archer, Id::Card_C_Ballista, Id::Card_C_Trebuchet, Id::Card_C_Mage}, {1, 2, 3, 4, 5}),
      *content_);
  EXPECT_EQ(judgement.used, Profile::CreateDefaultProfile(*content_));
  ASSERT_EQ(judgement.findings.size(), 1u) << "the slots of a rejected profile are never read";
  EXPECT_EQ(judgement.findings[0].kind, Kind::NotAccepted);
  EXPECT_EQ(judgement.findings[0].text,
            "attackerLoadout has 1, attackerAmounts has 5 entries, not 4; the game logs \"Loaded profile is not "
            "valid\" and uses the whole default profile");
}

TEST(ProfileCheck, CampaignProgressReadsWithinTheMissions) {
  const struct {
    int32_t stored, used;
    bool valid;
  } cases[] = {{0, 0, true}, {36, 36, true}, {17, 17, true}, {-1, 0, false}, {INT32_MIN, 0, false}, {37, 36, false}, {1000, 36, false}};
  // Values below 0 become 0 and those above 36 become 36; both ends count as valid.
  for (const auto& c : cases) {
    const auto judgement = ProfileCheck::Judge(CampaignProfile{c.stored});
    EXPECT_EQ(judgement.used.missionsCompleted, c.used) << c.stored;
    EXPECT_EQ(judgement.Valid(), c.valid) << c.stored;
  }
  EXPECT_EQ(ProfileCheck::Judge(CampaignProfile{1000}).findings[0].text,
            "missionsCompleted 1000 is more than the 36 missions; the game reads it as 36 (every mission won)");
}
