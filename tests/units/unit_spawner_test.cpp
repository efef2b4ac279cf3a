// The spawner: a card's squad out of the pool into a lane, in formation, on its side.
#include <gtest/gtest.h>

#include <string>

#include "hud/card_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "tests/units/units_world.h"
#include "units/object_pooler.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

using namespace engine;
using CardId = Card::CardId;

namespace {

constexpr float kTolerance = 1e-4f;

// Offsets run row by row, so an index is row * columns + column. In the 3 by 3 squad the columns
// stand at z -0.5, 0 and 0.5, and index 7 is row 2, column 1: two steps of 0.5 behind the front,
// at x -1.
TEST(SquadFormation, ColumnsAreOneUnitWideAndRowsLieBehindAtTheSameSpacing) {
  Card card;
  std::vector<Vec3> offsets;
  card.squadRows = 3;
  card.squadColumns = 3;
  UnitSpawner::PopulateSquadFormation(&card, offsets);
  ASSERT_EQ(offsets.size(), 9u);
  EXPECT_EQ(offsets[0], (Vec3{0, 0, -0.5f}));
  EXPECT_EQ(offsets[2], (Vec3{0, 0, 0.5f}));
  EXPECT_EQ(offsets[7], (Vec3{-1, 0, 0}));
  card.squadRows = 2;
  card.squadColumns = 1;
  // The same vector goes in again with nine offsets still in it. The size check of 2 holds only if
  // the call replaces the old contents instead of adding to them.
  UnitSpawner::PopulateSquadFormation(&card, offsets);
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], Vec3::Zero());
  EXPECT_EQ(offsets[1], Vec3::Zero()) << "a one-column squad stands on one spot";
}

struct SideCase {
  const char* name;
  int side;
};

// GoogleTest builds a new fixture for each parameter, so the two sides are tested on separate
// fields and no unit from one case can be counted in the other.
class SpawnInLane : public ::testing::TestWithParam<SideCase> {
 protected:
  UnitsWorld units_;
};

TEST_P(SpawnInLane, AGruntSquadInsideTheCastleStandsInFormationOnItsLaneInTheSidesColours) {
  units_.Start();
  const int side = GetParam().side;
  UnitSpawner& spawner = units_.Spawner(side);
  spawner.spawnMode = UnitSpawner::SpawnMode::InsideCastle;
  // Side 1's spawner is turned half a circle, so a squad offset changes sign in both x and z
  // there. The same factor gives the direction of the march.
  const float mirror = side == 0 ? 1.0f : -1.0f;
  RandomStateGuard guard;
  // The scripted draw is used as a distance along the spawner's forward. That is why the lane
  // point below adds Forward() * 0.1, which is +0.1 in z for side 0 and -0.1 for side 1.
  Random::Script({0.1});  // the squad's sideways shift
  spawner.SpawnUnits(units_.CardOf(CardId::Card_Grunt), 2);
  Random::ClearScript();
  const std::vector<Unit*> grunts = units_.Active(UnitId::Grunt);
  ASSERT_EQ(grunts.size(), 6u);
  // Lane 2 of 5 is the middle one (halfPathWidth 3, lanes 1.5 apart); across is the spawner's forward.
  const Vec3 lane = spawner.Object().Position() + spawner.Object().Forward() * 0.1f;
  // Listed in spawn order, front row first, since the loop pairs entry i with grunt i. Changing
  // the order in which members leave the pool breaks these checks even if the formation looks the
  // same.
  const Vec3 expected[] = {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {-1, 0, -1}, {-1, 0, 0}, {-1, 0, 1}};
  const Color colour = GameManager::instance->playerColors[side];
  for (size_t i = 0; i < grunts.size(); ++i) {
    const Unit& u = *grunts[i];
    const Vec3 at = u.Object().Position();
    // For member 3, offset {-1, 0, -1}, side 0 expects x - 1 and z - 1 from the lane point. Side 1
    // expects x + 1 and z + 1, so its second row also stands behind its first.
    const Vec3 want = lane + expected[i] * mirror;
    EXPECT_NEAR(at.x, want.x, kTolerance) << i;
    EXPECT_NEAR(at.z, want.z, kTolerance) << i;
    EXPECT_EQ(u.playerIndex, side);
    EXPECT_EQ(u.status, Unit::Status::Moving);
    EXPECT_EQ(u.health, 6);
    EXPECT_EQ(u.movementDirection, (Vec3{mirror, 0, 0}));
    EXPECT_NEAR(u.BodyPivot()->Right().x, mirror, kTolerance) << "faces the enemy castle";
    // The unit's own collider takes its side's layer while the castle layer it looks for is the
    // other side's. Swapping either one would make units react to their own castle.
    EXPECT_EQ(u._collider->Layer(), side == 0 ? GVar::LAYER_P1_UNITS : GVar::LAYER_P2_UNITS);
    EXPECT_EQ(u.enemyCastleLayer, side == 0 ? GVar::LAYER_P2_CASTLE : GVar::LAYER_P1_CASTLE);
    EXPECT_EQ(u._renderer->GetMaterial().GetColor(Tools::colorID), colour);
    EXPECT_EQ(u.healthBar->GetColor(), colour);
    EXPECT_TRUE(u.HealthBarHolder()->ActiveSelf());
    EXPECT_TRUE(u.animator->GetCurrentStateInfo().IsName("Move"));
    // The speed is drawn for each unit, so the test checks a band around the grunt's 0.9 instead
    // of one value. The variance is a fraction of the speed, not an absolute amount.
    EXPECT_GE(u.currentMovementSpeed, 0.9f * (1 - GVar::unitMovementSpeedVariance));
    EXPECT_LE(u.currentMovementSpeed, 0.9f * (1 + GVar::unitMovementSpeedVariance));
  }
  EXPECT_NE(grunts[0]->animator->GetCurrentStateInfo().normalizedTime,
            grunts[1]->animator->GetCurrentStateInfo().normalizedTime)
      << "each member starts its walk at its own phase";
}

INSTANTIATE_TEST_SUITE_P(Sides, SpawnInLane, ::testing::Values(SideCase{"SideZero", 0}, SideCase{"SideOne", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpawnOutside, RowsComeOutOneAfterAnotherInFrontOfTheCastle) {
  UnitsWorld units;
  units.Start();
  UnitSpawner& spawner = units.Spawner(0);
  // The rest of the test depends on this being the mode a spawner starts in, as nothing here sets
  // it.
  ASSERT_EQ(spawner.spawnMode, UnitSpawner::SpawnMode::OutsideCastle);
  spawner.SpawnUnits(units.CardOf(CardId::Card_Grunt), 0);
  std::vector<Unit*> grunts = units.Active(UnitId::Grunt);
  ASSERT_EQ(grunts.size(), 3u) << "the front row in the frame of the card play";
  EXPECT_NEAR(grunts[0]->Object().Position().x, spawner.Object().Position().x + 2, kTolerance);
  // The two steps bracket the delay between rows: after 0.7 s the second row is still missing,
  // after 0.8 s it is out.
  units.StepSeconds(0.7f);
  EXPECT_EQ(units.Active(UnitId::Grunt).size(), 3u);
  units.StepSeconds(0.1f);
  grunts = units.Active(UnitId::Grunt);
  ASSERT_EQ(grunts.size(), 6u);
  // The second row comes out on the first row's spots, which the first row has walked on from.
  EXPECT_NEAR(grunts[3]->Object().Position().z, grunts[0]->Object().Position().z, kTolerance);
  // At about 0.9 units a second the first row covers roughly 0.7 in the 0.8 s, so 0.5 leaves room
  // for the speed variance.
  EXPECT_GT(grunts[0]->Object().Position().x, grunts[3]->Object().Position().x + 0.5f);
}

TEST(SpawnOutside, ARandomLaneIsOneOfTheLanesAndTheHandsEntryUsesIt) {
  UnitsWorld units;
  units.Start();
  CardUI& hand = *units.Side(1).cardUI;
  ASSERT_EQ(hand.cards[1]->cardId, CardId::Card_Archer);
  RandomStateGuard guard;
  hand.RefreshCooldowns();
  // The order matters: the lane is drawn first and the shift second.
  Random::Script({4, 0});  // lane 4, no shift
  hand.CardTouched(1);
  Random::ClearScript();
  const std::vector<Unit*> archers = units.Active(UnitId::Archer);
  ASSERT_EQ(archers.size(), 2u);
  // Side 1's spawner is turned: its lane 4 (−halfPathWidth along its forward) lies at +3 in z.
  EXPECT_NEAR(archers[0]->Object().Position().z + archers[1]->Object().Position().z, 2 * 3.0f, kTolerance);
  EXPECT_EQ(archers[0]->playerIndex, 1);
}

TEST(SpawnOutside, AKnightRidesAHorseOfItsOwn) {
  UnitsWorld units;
  units.Start();
  const Card* knightCard = units.CardOf(CardId::Card_Knight);
  units.Spawner(0).SpawnUnits(knightCard, 1);
  const std::vector<Unit*> knights = units.Active(UnitId::Knight);
  const std::vector<Unit*> horses = units.Active(UnitId::Horse);
  ASSERT_EQ(knights.size(), 2u);
  ASSERT_EQ(horses.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    // The link has to hold from both ends. Pairing by index works because knights and horses leave
    // their pools in the same order.
    EXPECT_EQ(knights[i]->mountUnit, horses[i]);
    EXPECT_EQ(horses[i]->riderUnit, knights[i]);
    EXPECT_EQ(knights[i]->currentSize, Unit::Size::Large) << "a rider counts as its mount's size";
    EXPECT_TRUE(knights[i]->animator->GetCurrentStateInfo().IsName("Ride"));
  }
  units.StepSeconds(1);
  // The pair walks as one: the rider sits at the horse card's seat whatever its own speed.
  const Vec3 seat = horses[0]->Object().Position() + knightCard->mountCard->riderPosition;
  // The full distance is compared, height included, so a rider that drifts, lags a frame or sinks
  // into the horse fails here.
  EXPECT_NEAR(Vec3::Distance(knights[0]->Object().Position(), seat), 0, kTolerance);
  // The spawn point is 2 in front of the spawner, so 2.5 proves that the horse has walked and the
  // pair did not just stay together by standing still.
  EXPECT_GT(horses[0]->Object().Position().x, units.Spawner(0).Object().Position().x + 2.5f);
}

}  // namespace
