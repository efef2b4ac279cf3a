// The computer opponent on the real battlefield, with its random draws scripted: when it plays a
// card, which floor takes which target, when it shoots at the castle, and when it raises the
// mage's shield — for side 1 as the game has it and for side 0 mirrored.
#include "match/computer_opponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ballistics/aim_help.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/card.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/spell_data.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"
#include "tests/units/units_world.h"
#include "units/castle_unit.h"
#include "units/unit.h"
#include "units/unit_spawner.h"

using engine::Vec3;

namespace {

class Computer : public ::testing::Test {
 protected:
  Computer() { world.Start(); }

  Player& Side(int side) { return world.Side(side); }
  FloorSelectionUI& Floors(int side) { return *Side(side).floorUI; }
  AimHelp& Aim(int side) { return *Side(side).aimHelp->GetBehaviour<AimHelp>(); }
  float CastleX(int side) { return Side(side).Object().Position().x; }
  // A point `distance` in front of side `side`'s castle, toward the enemy, on the ground.
  Vec3 InFront(int side, float distance) { return {CastleX(side) + Side(side).Object().Right().x * distance, 0, 0}; }

  // Side `side` handed to the computer with every floor loaded and every floor timer run out.
  Player& Cooled(int side) {
    Player& p = Side(side);
    ComputerOpponent(p).ControlSide();
    Floors(side).RefreshCooldowns();
    p.AIShootCooldowns = {-1, -1, -1, -1};
    p.AIShootAtCastleTimer = GVar::AIShootAtCastleTimer;
    return p;
  }
  // An enemy of side `side` standing still `distance` in front of its castle.
  Unit& StandingEnemy(int side, Card::CardId id, float distance) {
    Unit& unit = *world.Spawner(1 - side).SpawnSingleUnit(world.CardOf(id), InFront(side, distance));
    unit.currentMovementSpeed = 0;
    return unit;
  }

  engine::RandomStateGuard random;
  UnitsWorld world;
};

// --- cards ------------------------------------------------------------------------------

struct CardDelayCase {
  const char* name;
  double base, share;  // the two scripted draws of the slot's delay
  float seconds;       // when the card is played after it became ready
};

class CardDelay : public Computer, public ::testing::WithParamInterface<CardDelayCase> {};

TEST_P(CardDelay, ACardOfCooldown10IsPlayedBetween1point5And3SecondsAfterItIsReady) {
  Player& side = Side(1);
  CardUI& hand = *side.cardUI;
  Card slow = *hand.cards[0];
  slow.groundSummonCooldown = 10;
  hand.cards[0] = &slow;
  hand.unitReady = {true, false, false, false};
  const int reserves = hand.reserves[0];
  ASSERT_GT(reserves, 1);
  // Slot 0's two draws, then the other slots' (which never become ready).
  engine::Random::Script({GetParam().base, GetParam().share, 0.5, 0, 0.5, 0, 0.5, 0});
  ComputerOpponent(side).ControlSide();
  ASSERT_FLOAT_EQ(side.AICardActivationCooldowns[0], GetParam().seconds);

  const int before = static_cast<int>(GetParam().seconds / TestWorld::kFrameTime);
  world.Step(before - 1);
  EXPECT_EQ(hand.reserves[0], reserves) << "not played early";
  world.Step(3);
  EXPECT_EQ(hand.reserves[0], reserves - 1) << "played once the delay ran out";
  // The next delay is drawn at once, from the stream, within the same bounds.
  EXPECT_GE(side.AICardActivationCooldowns[0], 1.5f - 2 * TestWorld::kFrameTime);
  EXPECT_LE(side.AICardActivationCooldowns[0], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CardDelay,
                         ::testing::Values(CardDelayCase{"Shortest", 0.5, 1.0, 1.5f},
                                           CardDelayCase{"Longest", 1.0, 2.0, 3.0f}),
                         [](const ::testing::TestParamInfo<CardDelayCase>& info) { return std::string(info.param.name); });

TEST_F(Computer, ACardThatIsNotReadyKeepsItsTimer) {
  Player& side = Side(1);
  ComputerOpponent(side).ControlSide();
  side.cardUI->unitReady = {};
  const std::vector<float> timers = side.AICardActivationCooldowns;
  world.StepSeconds(5);
  EXPECT_EQ(side.AICardActivationCooldowns, timers);
}

// --- shots at units ---------------------------------------------------------------------

struct SmallTargetCase {
  const char* name;
  int side;
  double floor2Draw;  // the trebuchet's draw for a small target: below 0.4 takes it
  bool floor2Shoots;
};

class OneSmallEnemy : public Computer, public ::testing::WithParamInterface<SmallTargetCase> {};

TEST_P(OneSmallEnemy, FloorTwoTakesItOnlyWhenItsDrawPassesAndOtherwiseEveryFloorWaitsTwoSeconds) {
  const int s = GetParam().side;
  const Unit& grunt = StandingEnemy(s, Card::CardId::Card_Grunt, 6);
  world.Step();
  Player& side = Cooled(s);
  // The trebuchet's draw; then, when it shoots, its cooldown and the aim error.
  engine::Random::Script({GetParam().floor2Draw, 4.0, 0.5});
  ComputerOpponent(side).AILogicUpdate();

  if (GetParam().floor2Shoots) {
    EXPECT_EQ(Floors(s).shootersReady[2], 0) << "the trebuchet fired";
    EXPECT_EQ(Floors(s).shootersReady[1], Floors(s).Alive(1));
    EXPECT_EQ(side.AIShootCooldowns[2], 4.0f);
    EXPECT_NEAR(Aim(s).currentAimTargetPoint.x, grunt.Object().Position().x + 0.5f, 0.5f);
  } else {
    EXPECT_GT(Floors(s).shootersReady[2], 0) << "no floor shoots this frame";
    EXPECT_EQ(Floors(s).shootersReady[1], Floors(s).Alive(1));
    EXPECT_EQ(Floors(s).shootersReady[0], Floors(s).Alive(0));
    EXPECT_EQ(side.AIShootCooldowns[2], GVar::AICooldownBetweenShots);
  }
  EXPECT_EQ(side.AIShootCooldowns[0], GVar::AICooldownBetweenShots);
  EXPECT_EQ(side.AIShootCooldowns[1], GVar::AICooldownBetweenShots);
  EXPECT_EQ(engine::Random::ScriptedLeft(), GetParam().floor2Shoots ? 0u : 2u) << "one draw for a failed choice";
}

INSTANTIATE_TEST_SUITE_P(Cases, OneSmallEnemy,
                         ::testing::Values(SmallTargetCase{"DrawFails", 1, 0.4, false},
                                           SmallTargetCase{"DrawPasses", 1, 0.39, true},
                                           SmallTargetCase{"MirroredSide0DrawFails", 0, 0.9, false},
                                           SmallTargetCase{"MirroredSide0DrawPasses", 0, 0.1, true}),
                         [](const ::testing::TestParamInfo<SmallTargetCase>& info) { return std::string(info.param.name); });

TEST_F(Computer, TheTrebuchetAlwaysTakesALargeUnitWithoutADraw) {
  for (int s : {1, 0}) {
    StandingEnemy(s, Card::CardId::Card_Grunt, 4);
    StandingEnemy(s, Card::CardId::Card_Knight, 5);
    const Unit& giant = StandingEnemy(s, Card::CardId::Card_Giant, 8);
    world.Step();
    Player& side = Cooled(s);
    // Only the trebuchet's cooldown and the aim error are drawn.
    engine::Random::Script({3.0, -2.0});
    ComputerOpponent(side).AILogicUpdate();
    EXPECT_EQ(engine::Random::ScriptedLeft(), 0u) << "side " << s;
    EXPECT_EQ(Floors(s).shootersReady[2], 0) << "side " << s;
    EXPECT_EQ(Floors(s).shootersReady[0], Floors(s).Alive(0)) << "side " << s;
    // Aimed where the standing giant is, 2 units short along the battlefield's x.
    EXPECT_NEAR(Aim(s).currentAimTargetPoint.x, giant.Object().Position().x - 2, 0.5f) << "side " << s;
  }
}

TEST_F(Computer, AnEnemyPastTheTargetingBoxIsNotSeen) {
  // The box ends 95 % of the way to the enemy castle: a unit beside that castle is out of it.
  const float span = std::fabs(CastleX(0) - CastleX(1));
  StandingEnemy(1, Card::CardId::Card_Grunt, span * 0.99f);
  world.Step();
  Player& side = Cooled(1);
  engine::Random::Script({0.5});
  ComputerOpponent(side).AILogicUpdate();
  EXPECT_EQ(Floors(1).shootersReady[2], Floors(1).Alive(2)) << "nothing was fired";
  EXPECT_EQ(engine::Random::ScriptedLeft(), 1u) << "no unit, castle timer running: no draw";
}

// --- shots at the castle ----------------------------------------------------------------

TEST_F(Computer, WithNobodyInRangeItShootsTheCastleOnlyWhenItsTimerIsOutAndAFloorIsReadyThenWaits10Seconds) {
  Player& side = Side(1);
  ComputerOpponent(side).ControlSide();
  Floors(1).RefreshCooldowns();
  side.AIShootAtCastleTimer = 0.5f;
  std::vector<float> shots;  // when the castle timer restarted
  float previous = side.AIShootAtCastleTimer;
  int64_t fired = side.projectilesFired;
  for (int frame = 1; frame <= static_cast<int>(25 / TestWorld::kFrameTime); ++frame) {
    world.Step();
    if (side.AIShootAtCastleTimer > previous) shots.push_back(static_cast<float>(frame * TestWorld::kFrameTime));
    previous = side.AIShootAtCastleTimer;
  }
  EXPECT_GT(side.projectilesFired, fired);
  ASSERT_GE(shots.size(), 2u);
  // The castle timer ran out at 0.5 s, but no floor could shoot before their 2 s.
  EXPECT_NEAR(shots[0], 2.0f, 2 * TestWorld::kFrameTime);
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 10.0f - 1e-3f);
}

TEST_F(Computer, ACastleShotUsesTheFirstCooledFloorFrom2Down) {
  Player& side = Cooled(1);
  side.AIShootCooldowns = {-1, -1, 0.5f, -1};
  side.AIShootAtCastleTimer = -0.1f;
  // The point in the sphere (three draws); the volley and floor 1's cooldown draw from the stream.
  engine::Random::Script({0, 0, 0});
  ComputerOpponent(side).AIShootAtCastle();
  EXPECT_EQ(Floors(1).shootersReady[1], 0);
  EXPECT_EQ(Floors(1).shootersReady[0], Floors(1).Alive(0));
  EXPECT_EQ(side.AIShootAtCastleTimer, GVar::AIShootAtCastleTimer);
  EXPECT_GE(side.AIShootCooldowns[1], 2.0f);
  EXPECT_LE(side.AIShootCooldowns[1], 4.0f);
  EXPECT_EQ(side.AIShootCooldowns[0], GVar::AICooldownBetweenShots);
  EXPECT_EQ(Aim(1).currentAimTargetPoint, Floors(0).castleUnits[3][0]->Object().Position());

  // No floor cooled: no shot, but the timer has restarted all the same.
  Floors(1).RefreshCooldowns();
  side.AIShootCooldowns = {1, 1, 1, 1};
  side.AIShootAtCastleTimer = -0.1f;
  engine::Random::Script({0, 0, 0});
  ComputerOpponent(side).AIShootAtCastle();
  for (int f = 0; f < 3; ++f) EXPECT_EQ(Floors(1).shootersReady[f], Floors(1).Alive(f)) << f;
  EXPECT_EQ(side.AIShootAtCastleTimer, GVar::AIShootAtCastleTimer);
}

// --- the mage's shield ------------------------------------------------------------------

struct ShieldCase {
  const char* name;
  int side;
  float inFront;  // where the volley lands, ahead of the castle (negative: behind it)
  double draw;
  bool shield;
};

class Shield : public Computer, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(Shield, RisesOnlyForAVolleyLandingWithin3UnitsInFrontAndWhenTheDrawPasses) {
  const ShieldCase& c = GetParam();
  Player& side = Side(c.side);
  ComputerOpponent(side).ControlSide();
  ASSERT_TRUE(Floors(c.side).IsLoaded(3));
  engine::Random::Script({c.draw});
  EXPECT_EQ(ComputerOpponent(side).ShouldActivateMage(InFront(c.side, c.inFront)), c.shield);
  // The draw is made only for a volley close enough to matter.
  EXPECT_EQ(engine::Random::ScriptedLeft(), c.inFront < 3 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Shield,
                         ::testing::Values(ShieldCase{"FiveInFront", 1, 5, 0.0, false},
                                           ShieldCase{"TwoInFront", 1, 2, 0.79, true},
                                           ShieldCase{"TwoInFrontDrawFails", 1, 2, 0.8, false},
                                           ShieldCase{"OnTheWall", 1, -4, 0.5, true},
                                           ShieldCase{"MirroredFiveInFront", 0, 5, 0.0, false},
                                           ShieldCase{"MirroredTwoInFront", 0, 2, 0.1, true}),
                         [](const ::testing::TestParamInfo<ShieldCase>& info) { return std::string(info.param.name); });

TEST_F(Computer, NoShieldFromAnUnloadedMageOrASideNobodyHandedToTheComputer) {
  engine::Random::Script({0.0});
  EXPECT_FALSE(ComputerOpponent(Side(1)).ShouldActivateMage(InFront(1, 1))) << "side 1 is a person's here";
  EXPECT_EQ(engine::Random::ScriptedLeft(), 1u);
  ComputerOpponent(Side(1)).ControlSide();
  Floors(1).shootersReady[3] = 0;
  engine::Random::Script({0.0, 0.0});
  EXPECT_FALSE(ComputerOpponent(Side(1)).ShouldActivateMage(InFront(1, 1)));
  EXPECT_EQ(engine::Random::ScriptedLeft(), 2u);
}

TEST_F(Computer, TheShieldIsTimedToTheLandingAndCastAtOnceWhenThereIsNoTimeToSpare) {
  Player& side = Side(1);
  ComputerOpponent(side).ControlSide();
  const Card* mage = Floors(1).cards[3];
  ASSERT_TRUE(mage && mage->spellData);
  const float casting = mage->spellData->castingTime;
  EXPECT_EQ(ComputerOpponent(side).MageWait(2 * casting + 2), 0);
  EXPECT_EQ(ComputerOpponent(side).MageWait(1), 0);
  EXPECT_NEAR(ComputerOpponent(side).MageWait(2 * casting + 5), 3, 1e-4f);

  // The tap reaches the mage's floor: at once, or after the wait.
  engine::LogCapture log;
  engine::Random::Script({0.0});
  side.AIActivateMage(InFront(1, 1), 2 * casting + 1);
  world.Step();
  const std::string tapped = "Castle mage of side 1";
  // Until the spell itself is in the game its cast says so; a cast shield spends the floor.
  const auto cast = [&] { return log.Contains(tapped) || Floors(1).shootersReady[3] == 0; };
  EXPECT_TRUE(cast()) << "cast at once";
  log.Clear();
  Floors(1).RefreshCooldowns();
  engine::Random::Script({0.0});
  side.AIActivateMage(InFront(1, 1), 2 * casting + 3);
  world.StepSeconds(0.8f);
  EXPECT_FALSE(cast()) << "waits 1 s";
  world.StepSeconds(0.4f);
  EXPECT_TRUE(cast());
}

}  // namespace
