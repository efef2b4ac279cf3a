// The deflect spell: a field mage's cast and casting pause, the shield's time, layer and side
// colours, arrows turned back by it, and the castle mage's floor raising it at a touch.
#include <gtest/gtest.h>

#include <string>

#include "ballistics/projectile.h"
#include "effects/disable_timer.h"
#include "hud/floor_selection_ui.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/spell_data.h"
#include "platform/render/animator.h"
#include "platform/scene/scene_object.h"
#include "tests/units/air_world.h"
#include "units/castle_unit.h"
#include "units/deflect.h"
#include "units/mage.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

// Runs the deflect spell inside a started match: a mage is placed with SpawnMage, its
// castingCooldownTimer is cut to almost zero, and stepping the world carries it through cast,
// casting time and raised shield. The tests read the outcome from the unit's status and from the
// shield object held in its deflect member. Same compares gradients for the colour checks, while
// ShieldedLane packs the steps up to a raised shield for the arrow tests. The castle mage gets no
// such timer trick: it casts when its floor is touched, and that floor's cooldown and ready count
// are checked as well.
Mage& SpawnMage(UnitsWorld& units, int side, Vec3 at) {
  return *dynamic_cast<Mage*>(&StandingUnit(units, CardId::Card_Mage, side, at));
}

// Compares colours only, key by key in order. Key times and alpha keys are ignored, and the size
// check comes first so that the index stays valid in both lists.
bool Same(const Gradient& a, const Gradient& b) {
  if (a.ColorKeys().size() != b.ColorKeys().size()) return false;
  for (size_t i = 0; i < a.ColorKeys().size(); ++i)
    if (!(a.ColorKeys()[i].color == b.ColorKeys()[i].color)) return false;
  return true;
}

TEST(DeflectColours, SideOnesKeysRotateRedGreenBlueAndKeepTimesAndAlpha) {
  Gradient blue;
  std::string error;
  // Each colour has three different channel values, so a wrong rotation cannot pass by chance. New
  // red is old blue, new green is old red, new blue is old green: (0.1, 0.2, 0.9) becomes (0.9,
  // 0.1, 0.2).
  ASSERT_TRUE(Gradient::Create({{0, {0.1f, 0.2f, 0.9f, 1}}, {0.6f, {0, 0.5f, 1, 1}}}, {{0, 0.3f}, {1, 0.8f}}, blue, error));
  const Gradient red = Deflect::Recoloured(blue);
  ASSERT_EQ(red.ColorKeys().size(), 2u);
  EXPECT_EQ(red.ColorKeys()[0].color, (Color{0.9f, 0.1f, 0.2f, 1}));
  EXPECT_EQ(red.ColorKeys()[1].color, (Color{1, 0, 0.5f, 1}));
  EXPECT_FLOAT_EQ(red.ColorKeys()[1].time, 0.6f);
  ASSERT_EQ(red.AlphaKeys().size(), 2u);
  EXPECT_FLOAT_EQ(red.AlphaKeys()[1].alpha, 0.8f);
}

TEST(FieldMage, CastsAfterItsCooldownStandsForTheCastingTimeThenWalksOn) {
  UnitsWorld units;
  units.Start();
  Mage& mage = SpawnMage(units, 0, {-8, 0, 0});
  mage.currentMovementSpeed = 0.8f;
  const SpellData& spell = *mage.card->spellData;
  EXPECT_FLOAT_EQ(mage.castingCooldownTimer, spell.cooldownTime) << "the first cast waits a whole cooldown";
  // Nearly used up rather than zero: the running world takes the timer past its end by itself, and
  // two steps are enough to see the cast begin.
  mage.castingCooldownTimer = 0.001f;
  units.Step(2);
  EXPECT_EQ(mage.status, Unit::Status::Casting);
  EXPECT_EQ(mage.currentVelocity, Vec3::Zero());
  EXPECT_EQ(mage.animator->GetCurrentStateInfo(0).name, "SpellDeflect");
  // The cooldown restarts when the cast begins, not when the shield appears, so right after the
  // cast it must still be within 0.1 s of its full length.
  EXPECT_GT(mage.castingCooldownTimer, spell.cooldownTime - 0.1f);
  // Taken while the mage stands still. It has walked on by the time the shield is checked, so this
  // saved spot is what tells a planted shield from a carried one.
  const Vec3 castAt = mage.Object().Position();
  units.StepSeconds(spell.castingTime + 0.1f);
  EXPECT_EQ(mage.status, Unit::Status::Moving);
  EXPECT_GT(mage.currentVelocity.x, 0);
  ASSERT_TRUE(mage.deflect.deflectTransform->ActiveSelf());
  EXPECT_EQ(mage.deflect.deflectTransform->Position(), castAt);
  EXPECT_EQ(mage.deflect.deflectTransform->Layer(), GVar::LAYER_P1_DEFLECT);
  units.Step(30);
  EXPECT_EQ(mage.deflect.deflectTransform->Position(), castAt) << "the shield stays where it was raised";
}

TEST(FieldMage, KilledWhileCastingRaisesNoShield) {
  UnitsWorld units;
  units.Start();
  Mage& mage = SpawnMage(units, 0, {-8, 0, 0});
  mage.castingCooldownTimer = 0.001f;
  units.Step(2);
  ASSERT_EQ(mage.status, Unit::Status::Casting);
  // Death falls between the start of the cast and the raising of the shield. The wait below runs
  // half a second past the casting time, so a shield that was merely late would be noticed.
  mage.DeathActions(false);
  units.StepSeconds(mage.card->spellData->castingTime + 0.5f);
  EXPECT_FALSE(mage.deflect.deflectTransform->ActiveSelf());
}

TEST(Shield, IsUpFromTheEndOfTheCastingTimeForItsDurationInTheCastersColours) {
  UnitsWorld units;
  units.Start();
  Mage& mage = SpawnMage(units, 1, {8, 0, 0});
  const SpellData& spell = *mage.card->spellData;
  SceneObject& shield = *mage.deflect.deflectTransform;
  mage.castingCooldownTimer = 0.001f;
  units.Step(2);
  // Cast on the second frame; the shield shows once the casting time has passed.
  units.StepSeconds(spell.castingTime - 0.1f);
  EXPECT_FALSE(shield.ActiveSelf());
  // The two checks sit about 0.1 s before and 0.1 s after the end of the casting time, which
  // brackets the moment the shield is shown.
  units.StepSeconds(0.2f);
  ASSERT_TRUE(shield.ActiveSelf());
  EXPECT_EQ(shield.Layer(), GVar::LAYER_P2_DEFLECT);
  for (int i = 0; i < Deflect::kEffectCount; ++i) {
    ASSERT_NE(mage.deflect.colorModules[i], nullptr);
    EXPECT_TRUE(Same(*mage.deflect.colorModules[i], mage.deflect.p2Colors[i])) << "effect " << i;
    // Without this the check above would prove little: if both sides had the same colours,
    // applying the wrong side's set would pass too.
    EXPECT_FALSE(Same(mage.deflect.p1Colors[i], mage.deflect.p2Colors[i]));
  }
  // The shield has been up for about 0.1 s here. This step ends about 0.1 s before its time is
  // out, and the next one about 0.2 s after it.
  units.StepSeconds(spell.spellDuration - 0.2f);
  EXPECT_TRUE(shield.ActiveSelf());
  units.StepSeconds(0.3f);
  EXPECT_FALSE(shield.ActiveSelf()) << "hidden once its time is out";
}

TEST(Shield, ASideZeroCastAfterASideOneLifeShowsSideZerosColours) {
  UnitsWorld units;
  units.Start();
  Mage& mage = SpawnMage(units, 1, {8, 0, 0});
  mage.castingCooldownTimer = 0.001f;
  units.Step(2);
  mage.ReturnUnitToPool();
  Mage& again = SpawnMage(units, 0, {-8, 0, 0});
  // Compares addresses. The test means something only if the second life uses the object whose
  // effects were coloured for side 1; a fresh copy would have nothing to overwrite.
  ASSERT_EQ(&again, &mage) << "the pool hands out the same copy";
  again.castingCooldownTimer = 0.001f;
  units.Step(2);
  // Read two frames into the cast, without waiting for the casting time, so the colours have to be
  // in place from the start of the cast.
  for (int i = 0; i < Deflect::kEffectCount; ++i)
    EXPECT_TRUE(Same(*again.deflect.colorModules[i], again.deflect.p1Colors[i])) << "effect " << i;
}

// A side-1 shield raised at `at`, and a side-0 arrow flying level into it.
struct ShieldedLane {
  UnitsWorld units;
  Mage* mage = nullptr;
  Projectile* arrow = nullptr;

  explicit ShieldedLane(Vec3 at) {
    units.Start();
    mage = &SpawnMage(units, 1, at);
    mage->castingCooldownTimer = 0.001f;
    units.Step(2);
    units.StepSeconds(mage->card->spellData->castingTime + 0.05f);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor. A test goes on even if the shield is not up.
    EXPECT_TRUE(mage->deflect.deflectTransform->ActiveSelf());
  }
};

TEST(Shield, TurnsAnEnemyArrowBackAndASecondDeflectionEndsItsFlight) {
  ShieldedLane lane({6, 0, 0});
  Projectile& arrow = LaunchArrow(lane.units, 0, {0, 1, 0}, {9, 0.6f, 0});
  // At 9 units a second the 6 units to the mage take about 0.67 s. The frame limit turns a missed
  // shield into a failed assertion below instead of an endless loop.
  for (int i = 0; i < 120 && arrow.deflectCount == 0; ++i) lane.units.Step();
  ASSERT_EQ(arrow.deflectCount, 1);
  EXPECT_LT(arrow.currentVelocity.x, 0) << "turned back";
  EXPECT_FALSE(arrow.alreadyCollided);
  // Sent into the shield once more: beyond the most deflections a flight may have, it ends.
  lane.units.Step(5);
  arrow.Object().SetPosition(lane.mage->deflect.deflectTransform->Position() + Vec3{-3, 1, 0});
  // The first deflection reversed the flight, so the velocity is set again to point at the shield.
  // Only then can the loop below see the count leave 1.
  arrow.currentVelocity = {9, 0, 0};
  for (int i = 0; i < 120 && arrow.deflectCount == 1; ++i) lane.units.Step();
  ASSERT_EQ(arrow.deflectCount, 2);
  // The count also rises on the deflection that ends the flight, so a finished arrow holds a value
  // above the limit.
  EXPECT_GT(arrow.deflectCount, GVar::maxProjectileDeflectCount);
  EXPECT_TRUE(arrow.alreadyCollided);
}

TEST(Shield, LetsItsOwnSidesArrowsThrough) {
  ShieldedLane lane({6, 0, 0});
  Projectile& arrow = LaunchArrow(lane.units, 1, {12, 1, 3}, {-9, 0.6f, -1.2f});
  // Long enough to pass the mage at x 6: starting from 12, the arrow covers 9 * 0.8 = 7.2 units
  // and ends near 4.8.
  lane.units.StepSeconds(0.8f);
  EXPECT_EQ(arrow.deflectCount, 0);
  EXPECT_LT(arrow.Object().Position().x, 6);
}

TEST(CastleMage, ATapOnItsReadyFloorRaisesTheShieldAndEmptiesTheFloor) {
  UnitsWorld units;
  units.Start();
  Player& side = units.Side(0);
  FloorSelectionUI& floors = *side.floorUI;
  constexpr int kSpellFloor = 3;
  ASSERT_FALSE(floors.castleUnits[kSpellFloor].empty());
  auto* mage = dynamic_cast<Castle_Mage*>(floors.castleUnits[kSpellFloor].front());
  ASSERT_NE(mage, nullptr);
  // The refresh and the assertion below make sure a shooter is ready before the tap, since a tap
  // on a floor with none casts nothing, as the next test shows.
  floors.RefreshCooldowns();
  ASSERT_GT(floors.shootersReady[kSpellFloor], 0);
  floors.FloorSelectionTouched(kSpellFloor);
  EXPECT_EQ(floors.shootersReady[kSpellFloor], 0);
  EXPECT_FLOAT_EQ(floors.cardCooldowns[kSpellFloor], floors.cards[kSpellFloor]->castleAttack->attackCooldown);
  EXPECT_EQ(mage->animator->GetCurrentStateInfo(0).name, "SpellDeflect");
  SceneObject& shield = *mage->deflect.deflectTransform;
  EXPECT_FALSE(shield.ActiveSelf()) << "not before the casting time";
  // Killed while casting, it still raises the shield where it stood.
  mage->DeathActions(false);
  units.StepSeconds(mage->card->spellData->castingTime + 0.1f);
  ASSERT_TRUE(shield.ActiveSelf());
  EXPECT_EQ(shield.Position(), mage->Object().Position());
  EXPECT_EQ(shield.Layer(), GVar::LAYER_P1_DEFLECT);
  // The timer counts down from the moment the shield is raised. Only about 0.1 s has gone by, so
  // it must lie between the full duration and 0.2 s less.
  const float timer = shield.GetBehaviour<DisableTimer>()->timer;
  EXPECT_LE(timer, mage->card->spellData->spellDuration);
  EXPECT_GT(timer, mage->card->spellData->spellDuration - 0.2f);
}

TEST(CastleMage, ATapOnAnEmptyFloorCastsNothing) {
  UnitsWorld units;
  units.Start();
  FloorSelectionUI& floors = *units.Side(0).floorUI;
  auto* mage = dynamic_cast<Castle_Mage*>(floors.castleUnits[3].front());
  floors.RefreshCooldowns();
  floors.FloorSelectionTouched(3);
  units.StepSeconds(1);
  // Hides by hand whatever the first tap raised. If the shield is active at the end, only the
  // second tap can have raised it.
  mage->deflect.deflectTransform->SetActive(false);
  floors.FloorSelectionTouched(3);
  units.StepSeconds(1);
  EXPECT_FALSE(mage->deflect.deflectTransform->ActiveSelf());
}

}  // namespace
