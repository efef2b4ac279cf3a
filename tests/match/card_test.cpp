/*
 * Pins down what other code relies on in the card records and enumerations: default values,
 * numbers and names. The name tests turn each value into text with ToString and back with
 * FromString, walking from 0 up to a count written by hand in the test. That works only while an
 * enumeration's values run from 0 without gaps, and a new value needs its count raised here. The
 * tests share no state, so their order doesn't matter.
 */
#include "match/card.h"

#include <gtest/gtest.h>

#include "match/attack_data_melee.h"
#include "match/attack_data_ranged.h"
#include "match/enum_names.h"
#include "match/projectile_data.h"
#include "match/spell_data.h"

namespace {

TEST(CardTest, FreshRecordsHaveTheDocumentedDefaults) {
  const Card card;
  EXPECT_TRUE(card.zAxisDeath);
  EXPECT_EQ(card.cooldownMode, Card::CooldownMode::Normal);
  // -1 can't be mistaken for a place in the hand, since 0 is already the first slot.
  EXPECT_EQ(card.handIndex, -1);
  EXPECT_EQ(card.meleeAttack, nullptr);
  EXPECT_EQ(card.mountCard, nullptr);
  EXPECT_TRUE(card.specialMeleeAttackArray.empty());

  const AttackDataRanged ranged;
  EXPECT_EQ(ranged.projectileData, nullptr);
  EXPECT_EQ(ranged.specialAttackId, Card::SpecialAttackId::None);
}

// The numbers are stored in save files and compared in code.
TEST(CardTest, EnumerationsKeepTheirNumbers) {
  // Checks chosen values, not all of them. A card inserted before Card_Mage would push it from 11
  // to 12 and fail here.
  EXPECT_EQ(static_cast<int>(Card::CardId::Card_Grunt), 0);
  EXPECT_EQ(static_cast<int>(Card::CardId::Card_Horse), 6);
  EXPECT_EQ(static_cast<int>(Card::CardId::Card_C_Archer), 7);
  EXPECT_EQ(static_cast<int>(Card::CardId::Card_C_Mage), 10);
  EXPECT_EQ(static_cast<int>(Card::CardId::Card_Mage), 11);
  // One byte per id; a wider underlying type would change the size of anything that holds ids,
  // even with the same numbers.
  EXPECT_EQ(sizeof(Card::CardId), 1u);
  EXPECT_EQ(static_cast<int>(Card::Type::Defender), 2);
  EXPECT_EQ(static_cast<int>(Card::SpecialAttackId::GiantStomp), 4);
  EXPECT_EQ(static_cast<int>(Card::AttackType::ProjectileRanged), 2);
  EXPECT_EQ(static_cast<int>(Card::TargetingMode::Special), 3);
  EXPECT_EQ(static_cast<int>(Card::Rarity::Legendary), 4);
  // Half is 0 while a fresh card is Normal, so a record filled with zeros is not the same as a
  // default one.
  EXPECT_EQ(static_cast<int>(Card::CooldownMode::Half), 0);
  EXPECT_EQ(static_cast<int>(UnitId::Mage), 7);
  EXPECT_EQ(static_cast<int>(UnitSize::VeryLarge), 3);
  EXPECT_EQ(static_cast<int>(UnitStatus::Casting), 4);
  EXPECT_EQ(static_cast<int>(UnitTargetPriority::Secondary), 1);
  EXPECT_EQ(static_cast<int>(ProjectileId::Dagger), 6);
  EXPECT_EQ(static_cast<int>(SpellId::Deflect), 0);
  EXPECT_EQ(static_cast<int>(PlayerFiringMode::InstantSpell), 2);
  EXPECT_EQ(static_cast<int>(GameManagerGameMode::Online), 3);
  EXPECT_EQ(static_cast<int>(SplitScreenControllerSplitMode::Vertical), 3);
}

// The count is the number of values, so it is also the first number past the end. An ASSERT that
// fails leaves only this helper, and the caller goes on to the next enumeration.
template <typename E>
void ExpectNamesRoundTrip(int count) {
  for (int i = 0; i < count; ++i) {
    const E value = static_cast<E>(i);
    const char* name = ToString(value);
    ASSERT_STRNE(name, "Unknown") << i;
    // Starts outside the valid range, so a FromString that returns true without writing is caught.
    E back = static_cast<E>(count);  // anything else
    ASSERT_TRUE(FromString(name, back)) << name;
    EXPECT_EQ(back, value) << name;
  }
  // Catches a count left too low: with a thirteenth card and a count of 12, value 12 would have a
  // name.
  EXPECT_STREQ(ToString(static_cast<E>(count)), "Unknown");
}

// Each count is the highest number plus one: Card_Mage is 11, so CardId has 12.
TEST(EnumNamesTest, EveryValueRoundTripsThroughItsName) {
  ExpectNamesRoundTrip<Card::CardId>(12);
  ExpectNamesRoundTrip<Card::Type>(3);
  ExpectNamesRoundTrip<Card::SpecialAttackId>(5);
  ExpectNamesRoundTrip<Card::AttackType>(3);
  ExpectNamesRoundTrip<Card::TargetingMode>(4);
  ExpectNamesRoundTrip<Card::Rarity>(5);
  ExpectNamesRoundTrip<Card::CooldownMode>(2);
  ExpectNamesRoundTrip<UnitId>(8);
  ExpectNamesRoundTrip<UnitSize>(4);
  ExpectNamesRoundTrip<UnitStatus>(5);
  ExpectNamesRoundTrip<UnitTargetPriority>(2);
  ExpectNamesRoundTrip<ProjectileId>(7);
  ExpectNamesRoundTrip<SpellId>(1);
  ExpectNamesRoundTrip<PlayerFiringMode>(3);
  ExpectNamesRoundTrip<GameManagerGameMode>(4);
  ExpectNamesRoundTrip<SplitScreenControllerSplitMode>(4);
}

// One variable goes through all four refusals, so a write by any of them shows in the last check.
// "Unknown" must be refused too, because ToString gives it for numbers without a name.
TEST(EnumNamesTest, NamesAreExactAndUnknownNamesLeaveTheValueAlone) {
  EXPECT_STREQ(ToString(Card::CardId::Card_C_Trebuchet), "Card_C_Trebuchet");
  EXPECT_STREQ(ToString(static_cast<Card::CardId>(200)), "Unknown");
  Card::CardId id = Card::CardId::Card_Ogre;
  EXPECT_FALSE(FromString("card_grunt", id));  // case matters
  EXPECT_FALSE(FromString("", id));
  EXPECT_FALSE(FromString("Card_Grunt ", id));
  EXPECT_FALSE(FromString("Unknown", id));
  EXPECT_EQ(id, Card::CardId::Card_Ogre);
}

}  // namespace
