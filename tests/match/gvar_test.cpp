/*
 * Checks the name rule, the random name generators and the fixed tables of `GVar`. The generator
 * tests first take a `RandomStateGuard`, then either script the coming draws or seed the
 * generator, so their results are repeatable. A script lists its values in the order the code
 * draws them, and `ScriptedLeft` being 0 at the end shows that none was left unused. The name rule
 * and the generators are tied together: a generated id must fail the rule.
 */
#include "match/gvar.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/random.h"

namespace {

// The limits are 3 to 12 characters, counted in UTF-8 characters and not bytes: seven two-byte
// letters take 14 bytes and still pass.
TEST(GVarTest, IsValidNameFollowsLengthAndSpaceRules) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"ab", false},             // 2 characters
      {"abc", true},             // shortest valid
      {"abcdefghijkl", true},    // 12 characters
      {"abcdefghijklm", false},  // 13 characters
      {"ab cd", false},          // space inside
      {" abc", false},           // leading space
      {"abc ", false},           // trailing space
      {"", false},
      {"PlayerID04719", false},   // a generated id never passes
      {"a\tb", true},             // only ' ' counts as a space
      {"J\xC3\xB6rg", true},      // 4 characters, 5 bytes
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},  // 7 characters, 14 bytes
  };
  for (const Case& c : cases) {
    // Each name goes in as a C string and as a `std::string`, and both ways of calling must agree.
    EXPECT_EQ(GVar::IsValidName(c.name), c.valid) << '"' << c.name << '"';
    EXPECT_EQ(GVar::IsValidName(std::string(c.name)), c.valid) << '"' << c.name << '"';
  }
  // A null pointer must be answered with false, not dereferenced.
  EXPECT_FALSE(GVar::IsValidName(static_cast<const char*>(nullptr)));
}

TEST(GVarTest, RandomPlayerIdAppendsFiveDigitsInDrawOrder) {
  engine::RandomStateGuard guard;
  // The leading 0 must survive: digits are appended one by one, not formatted as the number 4719.
  engine::Random::Script({0, 4, 7, 1, 9});
  EXPECT_EQ(GVar::GetRandomPlayerID(), "PlayerID04719");
  EXPECT_EQ(engine::Random::ScriptedLeft(), 0u);
}

// The prefix of 8 characters plus 5 digits gives 13, one more than a valid name may have.
TEST(GVarTest, RandomPlayerIdHasThirteenCharactersAndFailsNameRule) {
  engine::RandomStateGuard guard;
  engine::Random::InitState(7);
  for (int i = 0; i < 200; ++i) {
    const std::string id = GVar::GetRandomPlayerID();
    ASSERT_EQ(id.size(), 13u);
    ASSERT_EQ(id.substr(0, 8), "PlayerID");
    for (char c : id.substr(8)) ASSERT_TRUE(c >= '0' && c <= '9') << id;
    ASSERT_FALSE(GVar::IsValidName(id));
  }
}

TEST(GVarTest, OpponentNameIsPlayerIdUpToThirtyPercent) {
  engine::RandomStateGuard guard;
  // The 0.3 boundary itself still gives a player id.
  engine::Random::Script({0.3, 1, 2, 3, 4, 5});
  EXPECT_EQ(GVar::GetRandomOpponentName(), "PlayerID12345");

  // Above 0.3, a single draw follows and is used as the index into the table.
  engine::Random::Script({0.31, 5});
  EXPECT_EQ(GVar::GetRandomOpponentName(), std::string(GVar::opponentNames[5]));

  // Index 77 is the last of the 78 entries, so the end of the table can be reached.
  engine::Random::Script({1.0, 77});
  EXPECT_EQ(GVar::GetRandomOpponentName(), std::string(GVar::opponentNames[77]));
  EXPECT_EQ(engine::Random::ScriptedLeft(), 0u);
}

TEST(GVarTest, OpponentHandlesAreSeventyEightDistinctWellFormedNames) {
  ASSERT_EQ(GVar::opponentNames.size(), 78u);
  std::set<std::string_view> distinct;
  int longerThanNameRule = 0;
  for (std::string_view name : GVar::opponentNames) {
    EXPECT_GE(name.size(), 7u) << name;
    EXPECT_LE(name.size(), 16u) << name;
    for (char c : name) {
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
      EXPECT_TRUE(allowed) << name;
    }
    // The set drops duplicates, so its size equals the table's only if all handles differ.
    distinct.insert(name);
    if (!GVar::IsValidName(name)) ++longerThanNameRule;
  }
  EXPECT_EQ(distinct.size(), 78u);
  // Some handles are longer than a player may type: the HUD shows a fresh id for those.
  EXPECT_GT(longerThanNameRule, 0);
}

// Pins only the offsets from each side's first layer; the two starting values may change freely.
TEST(GVarTest, LayersOfASideAreConsecutive) {
  EXPECT_EQ(GVar::LAYER_P1_CASTLE_UNITS, GVar::LAYER_P1_UNITS + 1);
  EXPECT_EQ(GVar::LAYER_P1_CASTLE, GVar::LAYER_P1_UNITS + 2);
  EXPECT_EQ(GVar::LAYER_P1_DEFLECT, GVar::LAYER_P1_UNITS + 3);
  EXPECT_EQ(GVar::LAYER_P2_CASTLE_UNITS, GVar::LAYER_P2_UNITS + 1);
  EXPECT_EQ(GVar::LAYER_P2_CASTLE, GVar::LAYER_P2_UNITS + 2);
  EXPECT_EQ(GVar::LAYER_P2_DEFLECT, GVar::LAYER_P2_UNITS + 3);
}

TEST(GVarTest, SwitchesStartOffAndTablesHoldTheirValues) {
  EXPECT_FALSE(GVar::cardsRequireMana);
  EXPECT_FALSE(GVar::friendlyFireEnabled);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // array type and its values.
  EXPECT_EQ(GVar::maxDefendersPerFloor, (std::array<int32_t, 4>{20, 3, 2, 1}));
  EXPECT_EQ(GVar::AIExtraCooldownBeforeShooting[0], MinMaxRange(6.0f, 7.5f));
  EXPECT_EQ(GVar::AIExtraCooldownBeforeShooting[1], MinMaxRange(2.0f, 4.0f));
  EXPECT_EQ(GVar::AIExtraCooldownBeforeShooting[2], MinMaxRange(3.0f, 5.0f));
  EXPECT_EQ(GVar::riderKnockOffDamageRange, MinMaxRange(0.0f, 1.0f));
  EXPECT_EQ(GVar::dragonBreathDamageRange, MinMaxRange(1.0f, 4.0f));
  EXPECT_EQ(GVar::InitScene, "InitScene");
  EXPECT_EQ(GVar::GameScene, "GameScene");
}

}  // namespace
