// The content the game ships with: it loads, and every link the unit code relies on is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "match/content_loader.h"
#include "match/enum_names.h"
#include "match/gvar.h"

namespace {

using Id = Card::CardId;

// Checks the loaded game content as one read-only set of records. The content is loaded once for
// the suite into a shared static pointer, and each test then reads cards and attacks through it.
// Some tests follow the pointers between records, others pin the order of the catalogues or weigh
// gold and mana costs against each other. The loader tests at the end stand outside the fixture
// and ask about sharing and the choice of folder.
class ShippedContentTest : public ::testing::Test {
 protected:
  // Runs once before the first test. Each loader error becomes a failure of its own, so one run
  // lists them all.
  static void SetUpTestSuite() {
    ContentLoadResult result = ContentLoader::LoadFolder(ContentLoader::ContentFolder());
    for (const std::string& line : result.errors) ADD_FAILURE() << line;
    content_ = result.content;
  }
  static void TearDownTestSuite() { content_.reset(); }

  // A fatal failure here keeps the test body from running, so the bodies may use content_ without
  // a null check.
  void SetUp() override { ASSERT_TRUE(content_) << "shipped content did not load"; }

  // ASSERT macros need a void function, so a missing card is reported by throwing, which ends the
  // test that asked for it.
  static const Card& CardOf(Id id) {
    const Card* card = content_->GetCard(id);
    if (!card) throw std::runtime_error(std::string("missing card ") + ToString(id));
    return *card;
  }

  // An empty array gives false. Entries are dereferenced as they are searched, so none may be
  // null.
  static bool HasSpecial(const Card& card, Card::SpecialAttackId id) {
    return std::any_of(card.specialMeleeAttackArray.begin(), card.specialMeleeAttackArray.end(),
                       [id](const AttackDataMelee* attack) { return attack->specialAttackId == id; });
  }

  static std::shared_ptr<const GameContent> content_;
};

std::shared_ptr<const GameContent> ShippedContentTest::content_;

TEST_F(ShippedContentTest, HoldsEveryCardOnce) {
  std::set<Id> ids;
  // insert reports false for an id already in the set, which names the duplicate. The set counts
  // distinct ids only, so a duplicate cannot make up for a missing card in the size check below.
  for (const Card* card : content_->Cards()) EXPECT_TRUE(ids.insert(card->cardId).second) << ToString(card->cardId);
  EXPECT_EQ(ids.size(), static_cast<size_t>(Card::kCardIdCount));
}

TEST_F(ShippedContentTest, CataloguesGiveASensibleDefaultProfile) {
  const auto& attackers = content_->AllAttackerCards();
  const auto& defenders = content_->AllDefenderCards();
  // Must be fatal: the hand below indexes up to entry 4. The exact count is checked at the end.
  ASSERT_GE(attackers.size(), 5u);
  ASSERT_EQ(defenders.size(), 4u);

  // Default hand: entries 3, 4, 2, 1 with reserves 8, 4, 2, 1.
  const Id hand[4] = {attackers[3]->cardId, attackers[4]->cardId, attackers[2]->cardId, attackers[1]->cardId};
  // These pin the catalogue's order, not just its contents: moving a card in the list changes the
  // default hand.
  EXPECT_EQ(hand[0], Id::Card_Grunt);
  EXPECT_EQ(hand[1], Id::Card_Archer);
  EXPECT_EQ(hand[2], Id::Card_Knight);
  EXPECT_EQ(hand[3], Id::Card_Giant);
  const int cost = attackers[3]->goldCost * 8 + attackers[4]->goldCost * 4 + attackers[2]->goldCost * 2 +
                   attackers[1]->goldCost * 1;
  EXPECT_LE(cost, GVar::startGold);

  EXPECT_EQ(defenders[0]->cardId, Id::Card_C_Archer);
  EXPECT_EQ(defenders[1]->cardId, Id::Card_C_Ballista);
  EXPECT_EQ(defenders[2]->cardId, Id::Card_C_Trebuchet);
  EXPECT_EQ(defenders[3]->cardId, Id::Card_C_Mage);

  // The horse only ever comes under a knight: it is not for sale.
  for (const Card* card : attackers) {
    EXPECT_EQ(card->type, Card::Type::Unit);
    EXPECT_NE(card->cardId, Id::Card_Horse);
  }
  EXPECT_EQ(attackers.size(), 7u);
}

TEST_F(ShippedContentTest, DefendersCarryTheirVolleyAndFiringMode) {
  const std::map<Id, PlayerFiringMode> modes = {{Id::Card_C_Archer, PlayerFiringMode::Slingshot},
                                                {Id::Card_C_Ballista, PlayerFiringMode::Slingshot},
                                                {Id::Card_C_Trebuchet, PlayerFiringMode::Trebuchet},
                                                {Id::Card_C_Mage, PlayerFiringMode::InstantSpell}};
  for (const auto& [id, mode] : modes) {
    const Card& card = CardOf(id);
    SCOPED_TRACE(ToString(id));
    EXPECT_EQ(card.type, Card::Type::Defender);
    EXPECT_EQ(card.firingMode, mode);
    // Fatal because the lines below go through these pointers. It leaves the whole test, so later
    // defenders stay unchecked until this one is mended.
    ASSERT_NE(card.castleAttack, nullptr);
    ASSERT_NE(card.castleAttack->projectileData, nullptr);
    EXPECT_GT(card.castleAttack->attackCooldown, 0);
    // The aim read-out can show 0 to 99 degrees.
    EXPECT_GE(card.castleAttack->minAngle, 0);
    // Strictly less, so there is always some room to aim. With the checks on either side the
    // angles stay within 0 to 90, which fits the read-out.
    EXPECT_LT(card.castleAttack->minAngle, card.castleAttack->maxAngle);
    EXPECT_LE(card.castleAttack->maxAngle, 90);
    EXPECT_NE(card.meleeAttack, nullptr);
  }
  // The spell comes on top of the projectile data, which the loop demands of the mage as well.
  EXPECT_NE(CardOf(Id::Card_C_Mage).spellData, nullptr);
  EXPECT_EQ(CardOf(Id::Card_C_Trebuchet).castleAttack->projectileData->projectileId, ProjectileId::CastleRock);
}

TEST_F(ShippedContentTest, UnitCardsCarryTheLinksTheirKindsNeed) {
  for (const Card* card : content_->Cards()) {
    SCOPED_TRACE(ToString(card->cardId));
    ASSERT_NE(card->meleeAttack, nullptr);
    // A projectile attack belongs in rangedAttack; the melee link must hold another kind.
    EXPECT_NE(card->meleeAttack->attackType, Card::AttackType::ProjectileRanged);
    // Cards of other types need only the melee link; squad, cooldown and hit point rules are for
    // units.
    if (card->type != Card::Type::Unit) continue;
    EXPECT_GE(card->squadRows, 1);
    EXPECT_GE(card->squadColumns, 1);
    EXPECT_GT(card->groundSummonCooldown, 0);
    EXPECT_GT(card->hitPoints, 0);
    EXPECT_LE(card->manaCost, GVar::maxMana);
  }
  for (Id id : {Id::Card_Archer, Id::Card_Dragon}) {
    ASSERT_NE(CardOf(id).rangedAttack, nullptr) << ToString(id);
    EXPECT_NE(CardOf(id).rangedAttack->projectileData, nullptr);
  }
  EXPECT_EQ(CardOf(Id::Card_Archer).rangedAttack->projectileData->projectileId, ProjectileId::ArcherArrow);
  EXPECT_EQ(CardOf(Id::Card_Dragon).rangedAttack->projectileData->projectileId, ProjectileId::DragonFireball);
  EXPECT_TRUE(CardOf(Id::Card_Dragon).flying);
  EXPECT_NE(CardOf(Id::Card_Mage).spellData, nullptr);

  const Card& knight = CardOf(Id::Card_Knight);
  const Card& horse = CardOf(Id::Card_Horse);
  // Compares addresses: both links must lead to the very records that GetCard returns, not to
  // equal copies.
  EXPECT_EQ(knight.mountCard, &horse);
  EXPECT_EQ(horse.riderCard, &knight);
  EXPECT_GT(horse.riderPosition.y, 0);
  EXPECT_TRUE(HasSpecial(knight, Card::SpecialAttackId::KnightRide));
  EXPECT_TRUE(HasSpecial(horse, Card::SpecialAttackId::HorseTrample));
  EXPECT_TRUE(HasSpecial(CardOf(Id::Card_Giant), Card::SpecialAttackId::GiantStomp));
  // A mounted knight fights only what is at least as large as its horse and tramples the rest.
  EXPECT_GT(horse.size, knight.size);
}

TEST_F(ShippedContentTest, GiantStompReachesFurtherThanItsBlow) {
  const Card& giant = CardOf(Id::Card_Giant);
  // Stays null if the giant has no stomp, which the assertion after the loop catches before the
  // pointer is used.
  const AttackDataMelee* stomp = nullptr;
  for (const AttackDataMelee* attack : giant.specialMeleeAttackArray) {
    if (attack->specialAttackId == Card::SpecialAttackId::GiantStomp) stomp = attack;
  }
  ASSERT_NE(stomp, nullptr);
  EXPECT_GT(stomp->attackRange, giant.meleeAttack->attackRange);
  EXPECT_TRUE(stomp->alwaysCheckForNewTarget);
}

TEST_F(ShippedContentTest, GoldAndManaCostsRankTheCardsAlike) {
  // A copy, so that sorting leaves the catalogue order other tests rely on untouched.
  std::vector<const Card*> cards = content_->AllAttackerCards();
  // Cards of equal gold come out in no fixed order, so they need equal mana for the check to hold
  // either way.
  std::sort(cards.begin(), cards.end(), [](const Card* a, const Card* b) { return a->goldCost < b->goldCost; });
  for (size_t i = 1; i < cards.size(); ++i) {
    // Comparing neighbours is enough: if no step goes down, no later card has less mana than an
    // earlier one.
    EXPECT_LE(cards[i - 1]->manaCost, cards[i]->manaCost)
        << ToString(cards[i - 1]->cardId) << " costs less gold but more mana than " << ToString(cards[i]->cardId);
  }
}

// The computer's campaign hands (mission 1 to 36): their worth in gold grows over the campaign.
TEST_F(ShippedContentTest, CampaignHandsGrowDearerOverTheCampaign) {
  using E = Id;
  const E G = E::Card_Grunt, A = E::Card_Archer, K = E::Card_Knight, O = E::Card_Ogre, M = E::Card_Mage,
          I = E::Card_Giant, D = E::Card_Dragon;
  // A hand may hold the same card twice, as mission 6 does with two slots of three giants; each
  // slot counts towards the worth.
  struct Slot {
    E id;
    int reserves;
  };
  const Slot missions[36][4] = {
      {{G, 3}, {K, 1}, {O, 1}, {M, 2}},   {{G, 3}, {K, 2}, {I, 1}, {M, 4}},   {{G, 4}, {A, 2}, {O, 2}, {I, 1}},
      {{G, 6}, {A, 3}, {I, 2}, {D, 1}},   {{G, 7}, {K, 2}, {O, 2}, {D, 1}},   {{G, 10}, {K, 4}, {I, 3}, {I, 3}},
      {{G, 9}, {A, 5}, {K, 2}, {M, 3}},   {{G, 10}, {K, 3}, {O, 3}, {M, 4}},  {{G, 11}, {A, 4}, {K, 3}, {D, 1}},
      {{G, 12}, {K, 4}, {I, 2}, {D, 1}},  {{G, 13}, {O, 4}, {O, 4}, {D, 2}},  {{O, 8}, {A, 6}, {I, 4}, {D, 3}},
      {{O, 5}, {A, 8}, {K, 5}, {D, 3}},   {{A, 7}, {G, 7}, {O, 6}, {D, 2}},   {{K, 3}, {A, 7}, {M, 4}, {D, 3}},
      {{I, 4}, {A, 4}, {O, 5}, {G, 9}},   {{I, 4}, {O, 6}, {K, 3}, {D, 3}},   {{A, 7}, {M, 5}, {K, 3}, {D, 2}},
      {{K, 5}, {G, 8}, {A, 6}, {M, 4}},   {{G, 8}, {A, 7}, {O, 7}, {K, 4}},   {{D, 3}, {I, 5}, {O, 8}, {M, 4}},
      {{O, 9}, {K, 5}, {G, 10}, {D, 3}},  {{A, 10}, {O, 10}, {M, 5}, {I, 5}}, {{D, 3}, {A, 12}, {M, 6}, {O, 8}},
      {{G, 13}, {A, 7}, {M, 5}, {I, 3}},  {{I, 5}, {G, 10}, {K, 8}, {D, 3}},  {{A, 10}, {M, 6}, {G, 10}, {O, 6}},
      {{K, 5}, {I, 4}, {G, 12}, {D, 3}},  {{G, 14}, {O, 6}, {K, 6}, {D, 2}},  {{D, 3}, {K, 4}, {G, 8}, {A, 12}},
      {{A, 10}, {O, 10}, {M, 6}, {I, 6}}, {{G, 12}, {I, 5}, {M, 6}, {D, 4}},  {{O, 7}, {G, 13}, {I, 5}, {D, 3}},
      {{A, 9}, {K, 6}, {M, 4}, {D, 5}},   {{D, 4}, {G, 14}, {I, 4}, {K, 8}},  {{D, 5}, {A, 10}, {G, 15}, {M, 6}},
  };
  // Takes an index from 0, so worth(0) is mission 1: three grunts, a knight, an ogre and two mages
  // at their gold costs.
  auto worth = [&](int mission) {
    int gold = 0;
    for (const Slot& slot : missions[mission]) gold += CardOf(slot.id).goldCost * slot.reserves;
    return gold;
  };
  int thirds[3] = {0, 0, 0};
  // Integer division sorts the missions into thirds: 0 to 11, 12 to 23 and 24 to 35. Only the sums
  // must grow, so a single mission may be cheaper than the one before it.
  for (int m = 0; m < 36; ++m) thirds[m / 12] += worth(m);
  EXPECT_LT(thirds[0], thirds[1]);
  EXPECT_LT(thirds[1], thirds[2]);
  // The first mission is easier than the player's own budget; the last is far beyond it.
  EXPECT_LT(worth(0), GVar::startGold);
  EXPECT_GT(worth(35), 2 * GVar::startGold);
  for (int m = 1; m < 36; ++m) EXPECT_GT(worth(m), worth(0)) << "mission " << m + 1;
}

TEST_F(ShippedContentTest, RecordsAreFoundByTheirNames) {
  const AttackDataMelee* stomp = content_->FindMeleeAttack("GiantStomp");
  ASSERT_NE(stomp, nullptr);
  EXPECT_EQ(content_->NameOf(stomp), "GiantStomp");
  EXPECT_EQ(content_->NameOf(&CardOf(Id::Card_Ogre)), "Card_Ogre");
  // The name exists, but as a melee attack: each kind of record is looked up separately.
  EXPECT_EQ(content_->FindRangedAttack("GiantStomp"), nullptr);
  EXPECT_NE(content_->FindProjectile("CastleRock"), nullptr);
  EXPECT_NE(content_->FindSpell("CastleMageDeflect"), nullptr);
  EXPECT_EQ(content_->NameOf(nullptr), "");
}

TEST(ContentLoaderTest, SharedContentIsLoadedOnce) {
  const auto first = ContentLoader::Shared();
  ASSERT_NE(first, nullptr);
  // Holding the first pointer keeps its object alive, so equality cannot come from a new object at
  // a reused address.
  EXPECT_EQ(ContentLoader::Shared(), first);
}

TEST(ContentLoaderTest, EnvironmentChoosesTheContentFolder) {
  const char* saved = std::getenv("SIEGELINE_CONTENT");
  // Copied before the first setenv, which may invalidate the pointer getenv returned.
  const std::string before = saved ? saved : "";
  setenv("SIEGELINE_CONTENT", "/somewhere/else", 1);
  // The folder must follow the variable on each call; a value cached from an earlier call would
  // fail here.
  EXPECT_EQ(ContentLoader::ContentFolder(), "/somewhere/else");
  setenv("SIEGELINE_CONTENT", "", 1);
  EXPECT_NE(ContentLoader::ContentFolder(), "");  // empty means unset
  // From here saved only tells set from unset, so a variable that was absent is removed again, not
  // left empty. The checks above are non-fatal, so this restore is reached even when they fail.
  if (saved) {
    setenv("SIEGELINE_CONTENT", before.c_str(), 1);
  } else {
    unsetenv("SIEGELINE_CONTENT");
  }
}

}  // namespace
