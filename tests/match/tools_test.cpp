// Tools' lookups that need no scene.
#include <gtest/gtest.h>

#include "match/card.h"
#include "match/tools.h"
#include "platform/render/material.h"

namespace {

// Checks static lookups against fixed expected values: launch speeds, display names and material
// property ids. No world is built; a bare Card with only its id set is enough for a name.
TEST(ToolsTest, SwipeLengthMapsOntoTheLaunchSpeedRange) {
  struct Case {
    float swipe, speed;
  };
  // The values fit 110 times the swipe, held within 3 to 11: 0.05 gives 5.5, while 0.01 would give
  // 1.1 and is raised to 3.
  for (const Case c : {Case{0, 3}, Case{0.01f, 3}, Case{0.05f, 5.5f}, Case{0.1f, 11}, Case{0.5f, 11}, Case{-1, 3}})
    EXPECT_FLOAT_EQ(Tools::CalculateVelocityFromSwipeLength(c.swipe), c.speed) << "swipe " << c.swipe;
}

TEST(ToolsTest, CardNamesShareTextsAcrossKinds) {
  const auto name = [](Card::CardId id) {
    Card card;
    card.cardId = id;
    return Tools::GetCardName(&card);
  };
  EXPECT_EQ(name(Card::CardId::Card_Archer), "Archer");
  EXPECT_EQ(name(Card::CardId::Card_C_Archer), "Archer");
  EXPECT_EQ(name(Card::CardId::Card_Mage), "Mage");
  EXPECT_EQ(name(Card::CardId::Card_C_Mage), "Mage");
  EXPECT_EQ(name(Card::CardId::Card_C_Trebuchet), "Trebuchet");
  // An id outside the named cards must fall back to a text, as must a null card.
  EXPECT_EQ(name(static_cast<Card::CardId>(77)), "Unknown");
  EXPECT_EQ(Tools::GetCardName(nullptr), "Unknown");
}

TEST(ToolsTest, MaterialIdsAreTheRenderersOwn) {
  EXPECT_EQ(Tools::cooldownID, engine::Material::PropertyToId("_Cooldown"));
  EXPECT_EQ(Tools::colorOnID, engine::Material::PropertyToId("_ColorOn"));
  EXPECT_EQ(Tools::colorID, engine::Material::PropertyToId("_Color"));
  EXPECT_EQ(Tools::flashColorID, engine::Material::PropertyToId("_FlashColor"));
  EXPECT_EQ(Tools::flashAmountID, engine::Material::PropertyToId("_FlashAmount"));
  EXPECT_EQ(Tools::rcColliderArray.size(), 256u);
}

}  // namespace
