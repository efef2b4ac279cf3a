// The unit card hand through "GameScene": the opening state, countdowns and their flash, mana,
// exhausted slots, the morale it declares and writes off, and touches that must do nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/morale_manager.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "tests/hud/hud_world.h"

using namespace engine;

namespace {

// Runs after the match setup and before the hands' first frame: puts the test's hand in place
// and notes the side's morale before the hand declares its share.
class HandProbe : public Behaviour {
 public:
  // One step below the hand's own order, so this OnStart comes first. At a later order the
  // arranged slots would miss the hand's first frame, and moraleBefore would already contain the
  // hand's share.
  static constexpr int kExecutionOrder = ExecutionOrder::kCardUI - 1;
  std::function<void(CardUI&)> arrange;
  float moraleBefore = 0;
  void OnStart() override {
    CardUI& hand = *GameManager::instance->players[0]->cardUI;
    if (arrange) arrange(hand);
    moraleBefore = MoraleManager::instance->playerMaxMorale[0];
  }
};

class Hand : public HudWorld {
 protected:
  // The flag is static and outlives the world, so a test that turns it on would otherwise leave
  // mana required for the tests after it.
  ~Hand() override { GVar::cardsRequireMana = false; }
  // Builds the match and runs its first frame with `arrange` applied to side 0's hand first.
  void StartWith(std::function<void(CardUI&)> arrange) {
    Load();
    // Load() leaves the first frame unrun, so the probe added here can still act before the hand;
    // the Step() below is what runs both.
    probe_ = world_->World().CreateObject("Hand Probe")->AddBehaviour<HandProbe>();
    probe_->arrange = std::move(arrange);
    world_->Step();
  }
  CardUI& Ui(int side = 0) { return *Side(side).cardUI; }
  Color Frame(int i) { return Ui().cardSelectionImages[i]->GetColor(); }
  Color Entry(int i) { return GameManager::instance->UIColors[i]; }
  // The fallback of -1 differs from the 0, 0.5 and 1 that the tests expect, so a property that was
  // never set cannot pass for one of them.
  float Shader(int i, int id) { return Ui().cardImages[i]->GetMaterial()->GetFloat(id, -1); }
  SceneObject* ManaHolder(int i) { return Ui().Object().GetChild(i)->GetChild(CardUI::kManaCostChild); }
  // A copy of slot `i`'s card that the test may change.
  Card& OwnCard(int i) {
    own_[i] = *Ui().cards[i];
    Ui().cards[i] = &own_[i];
    return own_[i];
  }
  int Squads() { return static_cast<int>(MoraleManager::instance->p1Units.size()); }
  // Until slot `i`'s countdown is over (at most a minute of frames).
  void RunOutCountdown(int i) {
    // The frame limit keeps a countdown that never ends from hanging the test; the caller's checks
    // on the slot then fail instead.
    for (int f = 0; f < 3600 && Ui().cardCooldowns[i] > 0; ++f) world_->Step();
  }

  // Belongs to the world; null unless the test began with StartWith().
  HandProbe* probe_ = nullptr;
  // The hand holds pointers to its cards, so changed copies live in the fixture and remain valid
  // after the arrange callback that fills them returns.
  std::array<Card, CardUI::kSlots> own_;
};

bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(Hand, OnlySlotZeroIsPlayableAtFirstAndTheOthersBecomeReadyWithAFlash) {
  Start();
  EXPECT_TRUE(Ui().unitReady[0]);
  EXPECT_TRUE(Same(Frame(0), Entry(0)));
  EXPECT_EQ(Shader(0, Material::ColorOnId()), 1);
  for (int i = 1; i < CardUI::kSlots; ++i) {
    EXPECT_FALSE(Ui().unitReady[i]) << i;
    EXPECT_TRUE(Same(Frame(i), Entry(2))) << i;
    EXPECT_EQ(Shader(i, Material::ColorOnId()), 0) << "greyed while counting down";
    // Start() has run one frame, so one frame time is already off the full summon time.
    EXPECT_NEAR(Ui().cardCooldowns[i], Ui().cards[i]->groundSummonCooldown - TestWorld::kFrameTime, 1e-4f);
  }
  EXPECT_NE(Ui().cardImages[0]->GetMaterial(), Ui().cardImages[1]->GetMaterial()) << "a material per picture";

  const int32_t reserve = Ui().reserves[1];
  Ui().CardTouched(1);
  EXPECT_EQ(Ui().reserves[1], reserve) << "a slot that is counting down is not played";

  const float summon = Ui().cards[1]->groundSummonCooldown;
  // At 60 frames a second, summon * 30 frames are half the countdown: 4 seconds give 120 frames,
  // or 2 seconds. The tolerance below absorbs the frame that Start() already ran and the fraction
  // the cast drops.
  world_->Step(static_cast<int>(summon * 30));
  EXPECT_NEAR(Shader(1, Material::CooldownId()), 0.5f, 0.02f) << "the fill shows the elapsed share";
  RunOutCountdown(1);
  EXPECT_TRUE(Ui().unitReady[1]);
  EXPECT_EQ(Ui().cardCooldowns[1], 0);
  EXPECT_TRUE(Same(Frame(1), Entry(0)));
  EXPECT_EQ(Shader(1, Material::ColorOnId()), 1);
  world_->Step();
  EXPECT_GT(Shader(1, Material::FlashAmountId()), 0) << "the picture flashes as it becomes ready";
  EXPECT_TRUE(Same(Ui().cardImages[1]->GetMaterial()->GetColor(Material::FlashColorId()), CardUI::kFlashColour));
}

TEST_F(Hand, APlayUsesAReserveSpawnsTheSquadAndRestartsTheCountdown) {
  Start();
  const int32_t reserve = Ui().reserves[0];
  Ui().CardTouched(0);
  world_->Step(60);  // the squad's rows come out one after the other
  EXPECT_EQ(Ui().reserves[0], reserve - 1);
  EXPECT_EQ(Squads(), Ui().cards[0]->squadRows * Ui().cards[0]->squadColumns);
  EXPECT_FALSE(Ui().unitReady[0]);
  // Also requires a countdown longer than the 60 frames just run.
  EXPECT_GT(Ui().cardCooldowns[0], 0);
  EXPECT_TRUE(Same(Frame(0), Entry(2)));
  EXPECT_EQ(Ui().unitsReadyText[0]->GetText(), "<size=-10>X</size>" + std::to_string(reserve - 1));
  // The "X" is drawn smaller than the count.
  const auto runs = Ui().unitsReadyText[0]->Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].fontSize + 10, runs[1].fontSize);
}

TEST_F(Hand, WithManaOffAPlaySpendsNothingAndTheCostsStayHidden) {
  Start();
  Side(0).rawMana = 5;
  Ui().CardTouched(0);
  EXPECT_EQ(Side(0).rawMana, 5);
  for (int i = 0; i < CardUI::kSlots; ++i) EXPECT_FALSE(ManaHolder(i)->ActiveSelf()) << i;
}

// One touch on a card of cost 3: the mana held before it, whether the card is played, and the mana
// left. The name becomes part of the test's name, so it must be unique.
struct ManaCase {
  const char* name;
  float mana;
  bool played;
  float manaAfter;
};

class HandMana : public Hand, public testing::WithParamInterface<ManaCase> {};

TEST_P(HandMana, ACardOfCostThreeIsPlayedOnlyWithThreeManaOrMore) {
  // Set before the world is built, so that the hand's first frame already runs with mana required
  // and shows the costs.
  GVar::cardsRequireMana = true;
  StartWith([this](CardUI& hand) {
    // Works on a copy, so the cost of 3 reaches this slot without altering the card it came from.
    own_[0] = *hand.cards[0];
    own_[0].manaCost = 3;
    hand.cards[0] = &own_[0];
  });
  EXPECT_TRUE(ManaHolder(0)->ActiveSelf());
  EXPECT_EQ(Ui().manaCostText[0]->GetText(), "3");
  const ManaCase& c = GetParam();
  // Set after the first frame, with no frame between here and the checks, so only the touch can
  // change it: 4.5 - 3 leaves 1.5, exactly 3 leaves 0, and 2.9 stays whole because nothing was
  // played.
  Side(0).rawMana = c.mana;
  const int32_t reserve = Ui().reserves[0];
  Ui().CardTouched(0);
  EXPECT_EQ(Ui().reserves[0], c.played ? reserve - 1 : reserve);
  EXPECT_FLOAT_EQ(Side(0).rawMana, c.manaAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandMana,
                         testing::Values(ManaCase{"JustShort", 2.9f, false, 2.9f}, ManaCase{"Exactly", 3, true, 0},
                                         ManaCase{"More", 4.5f, true, 1.5f}),
                         [](const testing::TestParamInfo<ManaCase>& info) { return std::string(info.param.name); });

TEST_F(Hand, TheLastReserveExhaustsTheSlotForGood) {
  StartWith([](CardUI& hand) { hand.reserves[0] = 1; });
  Ui().CardTouched(0);
  EXPECT_EQ(Ui().reserves[0], 0);
  EXPECT_EQ(Ui().unitsReadyText[0]->GetText(), "<size=-10>X</size>0");
  EXPECT_TRUE(Same(Frame(0), Entry(3)));
  EXPECT_EQ(Shader(0, Material::CooldownId()), 0);
  EXPECT_EQ(Ui().cardCooldowns[0], 0);
  // Ten seconds pass to show that time alone does not bring the slot back; RefreshCooldowns()
  // below must not either.
  world_->Step(600);
  EXPECT_FALSE(Ui().unitReady[0]);
  Ui().RefreshCooldowns();
  EXPECT_FALSE(Ui().unitReady[0]) << "nothing left to play stays unplayable";
  // A touch at 0 must not take the count down to -1.
  Ui().CardTouched(0);
  EXPECT_EQ(Ui().reserves[0], 0);
}

TEST_F(Hand, RefreshCooldownsMakesEverySlotWithPlaysLeftReady) {
  Start();
  Ui().RefreshCooldowns();
  for (int i = 0; i < CardUI::kSlots; ++i) {
    EXPECT_TRUE(Ui().unitReady[i]) << i;
    EXPECT_EQ(Ui().cardCooldowns[i], 0);
    EXPECT_TRUE(Same(Frame(i), Entry(0))) << i;
  }
}

TEST_F(Hand, TheFirstFrameDeclaresEveryReservesHitPointsAsMorale) {
  StartWith([this](CardUI& hand) {
    // Each slot declares hit points * rows * columns * reserves: 10*2*2*2 = 80, 40*1*1*1 = 40,
    // 5*3*2*3 = 90 and 100*1*1*0 = 0, which add up to the 210 expected below.
    const float hitPoints[] = {10, 40, 5, 100};
    const int rows[] = {2, 1, 3, 1}, columns[] = {2, 1, 2, 1}, reserves[] = {2, 1, 3, 0};
    for (int i = 0; i < CardUI::kSlots; ++i) {
      own_[i] = *hand.cards[i];
      own_[i].hitPoints = hitPoints[i];
      own_[i].squadRows = rows[i];
      own_[i].squadColumns = columns[i];
      hand.cards[i] = &own_[i];
      hand.reserves[i] = reserves[i];
    }
  });
  const MoraleManager& morale = *MoraleManager::instance;
  // Comparing with moraleBefore leaves out whatever was declared before the hand's turn, so only
  // the hand's share is measured.
  EXPECT_NEAR(morale.playerMaxMorale[0] - probe_->moraleBefore, morale.moraleMultiplier * 210, 1e-3f);
}

TEST_F(Hand, DisablingWritesTheUnplayedReservesOffAndExhaustsEverySlot) {
  StartWith([](CardUI& hand) { hand.reserves = {2, 1, 0, 3}; });
  MoraleManager& morale = *MoraleManager::instance;
  float unplayed = 0;
  // Summed before the disable, which sets the reserves to 0.
  for (size_t i = 0; i < CardUI::kSlots; ++i) unplayed += Ui().ReserveHitPoints(i);
  // Without this, a sum of 0 would let the morale check pass with nothing written off.
  ASSERT_GT(unplayed, 0);
  const float before = morale.playerMorale[0];
  Ui().DisableAllCards();
  EXPECT_NEAR(before - morale.playerMorale[0], unplayed, 1e-3f);
  for (int i = 0; i < CardUI::kSlots; ++i) {
    EXPECT_EQ(Ui().reserves[i], 0) << i;
    EXPECT_FALSE(Ui().unitReady[i]) << i;
    EXPECT_TRUE(Same(Frame(i), Entry(3))) << i;
    EXPECT_EQ(Ui().unitsReadyText[i]->GetText(), "<size=-10>X</size>0");
  }
  Ui().RefreshCooldowns();
  world_->Step(60);
  for (int i = 0; i < CardUI::kSlots; ++i) EXPECT_FALSE(Ui().unitReady[i]) << "disabled stays exhausted: " << i;
}

// A slot that starts with nothing to play, in first place and later, and a slot with no card.
TEST_F(Hand, SlotsWithNoReservesOrNoCardNeverBecomePlayable) {
  StartWith([](CardUI& hand) {
    hand.reserves[0] = 0;
    hand.reserves[2] = 0;
    hand.cards[3] = nullptr;
  });
  // Runs at four points in the test. Slot 1 is left out as it has a card and reserves, and the
  // squad count of 0 shows that no touch has spawned anything.
  const auto unplayable = [&](const char* when) {
    for (int i : {0, 2, 3}) {
      EXPECT_FALSE(Ui().unitReady[i]) << when << ", slot " << i;
      EXPECT_GE(Ui().reserves[i], 0) << when << ", slot " << i;
      EXPECT_TRUE(Same(Frame(i), Entry(3))) << when << ", slot " << i;
    }
    EXPECT_EQ(Squads(), 0) << when;
  };
  unplayable("at the start");
  // Slot 1 is touched too, but it is still counting down and so plays nothing. From here on it is
  // left out of the touches, because once ready it would spawn a squad and break the count of 0.
  for (int i = 0; i < CardUI::kSlots; ++i) Ui().CardTouched(i);
  world_->Step(1200);
  for (int i : {0, 2, 3}) Ui().CardTouched(i);
  unplayable("after the countdowns");
  Ui().RefreshCooldowns();
  for (int i : {0, 2, 3}) Ui().CardTouched(i);
  unplayable("after RefreshCooldowns");
  EXPECT_TRUE(Ui().unitReady[1]) << "the slot with a card and reserves still plays";
  Ui().DisableAllCards();
  for (int i : {0, 2, 3}) Ui().CardTouched(i);
  unplayable("after DisableAllCards");
}

TEST_F(Hand, TouchesOnASideOutOfPlayDoNothingAlsoInLoadoutMode) {
  Start();
  Side(0).isActive = false;
  for (bool loadout : {false, true}) {
    GameManager::instance->loadoutModeActive = loadout;
    LogCapture log;
    Ui().CardTouched(0);
    EXPECT_TRUE(Ui().unitReady[0]);
    EXPECT_EQ(Ui().loadoutChangeCardIndex, 0);
    EXPECT_TRUE(log.Lines().empty()) << "loadout " << loadout;
  }
  Ui().CardTouched(-1);
  Ui().CardTouched(CardUI::kSlots);
}

TEST_F(Hand, ATapOnASlotPlaysItsCard) {
  Start();
  Ui().RefreshCooldowns();
  const int32_t reserve = Ui().reserves[1];
  SceneObject& slot = *Ui().Object().GetChild(1);
  const Vec2 at = slot.GetBehaviour<RectTransform>()->ScreenRect().Center();
  // Side 0's second slot: in the row 40 units in from the left edge, above the floor buttons,
  // in units of 1/1080 of the screen's height.
  const float unit = Input::ScreenHeight() / 1080.0f;
  // HudWorld sets a 1920 by 1080 screen, so a unit is one pixel here and the slot's centre is
  // expected near (281, 284).
  EXPECT_NEAR(at.x, (40 + 166 + 75) * unit, 0.5f);
  EXPECT_NEAR(at.y, (204 + 80) * unit, 0.5f);
  Input::TouchDown(0, at);
  world_->Step();
  Input::TouchUp(0, at);
  world_->Step();
  EXPECT_EQ(Ui().reserves[1], reserve - 1);
}

TEST_F(Hand, AChangedCardKeepsTheSlotsStateAndRejectsADefender) {
  Start();
  const Card* ogre = nullptr;
  for (const Card* card : GameManager::instance->allAttackerCards)
    if (card->cardId == Card::CardId::Card_Ogre) ogre = card;
  ASSERT_NE(ogre, nullptr);
  const int32_t reserve = Ui().reserves[2];
  const float countdown = Ui().cardCooldowns[2];
  // ChangeCard() takes only the card; the slot it changes comes from this index.
  Ui().loadoutChangeCardIndex = 2;
  Ui().ChangeCard(ogre);
  EXPECT_EQ(Ui().cards[2], ogre);
  EXPECT_EQ(Ui().reserves[2], reserve);
  EXPECT_EQ(Ui().cardCooldowns[2], countdown);
  EXPECT_EQ(Side(0).profile.attackerLoadout[2], Card::CardId::Card_Ogre);
  // Capturing begins after the accepted change, so any line logged comes from the rejected one.
  LogCapture log;
  Ui().ChangeCard(Side(0).floorUI->cards[0]);
  EXPECT_EQ(Ui().cards[2], ogre);
  EXPECT_FALSE(log.Lines().empty());
}

}  // namespace
