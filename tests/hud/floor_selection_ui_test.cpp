// The castle floors through "GameScene": refills by cooldown mode, readiness of dead floors,
// the frames' colours, touches by firing mode, and the defenders' deaths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/attack_data_ranged.h"
#include "match/morale_manager.h"
#include "platform/core/log.h"
#include "platform/render/animator.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/hud/hud_world.h"
#include "units/castle_unit.h"

using namespace engine;

namespace {

class Floors : public HudWorld {
 protected:
  FloorSelectionUI& Ui(int side = 0) { return *Side(side).floorUI; }
  Color Frame(int f, int side = 0) { return Ui(side).floorSelectionImages[f]->GetColor(); }
  Color Entry(int i) { return GameManager::instance->UIColors[i]; }
  std::string Label(int f) { return Ui().shootersReadyText[f]->GetText(); }
  void KillFloor(int f, int count) {
    // Kills the first `count` defenders of the floor, so `count` may not exceed the number it
    // holds.
    for (int k = 0; k < count; ++k) Ui().castleUnits[f][k]->DeathActions(false);
  }
  // Floor `f` fires and then counts down with its card changed to `mode`; returns the most
  // ready at once before the countdown ended and the count at its end.
  std::pair<int, int> Refill(int f, Card::CooldownMode mode) {
    // Changes a copy, held in card_ because the floor keeps a pointer to it. There is one card_,
    // so a test can alter one floor at a time.
    card_ = *Ui().cards[f];
    card_.cooldownMode = mode;
    Ui().cards[f] = &card_;
    Ui().RemoveReadyShooters(f);
    int most = 0;
    while (Ui().cardCooldowns[f] > 0) {
      world_->Step();
      // Checked again after the step, because the step that ends the countdown fills the floor,
      // and counting it would make `most` equal to the full number.
      if (Ui().cardCooldowns[f] > 0) most = std::max(most, Ui().shootersReady[f]);
    }
    return {most, Ui().shootersReady[f]};
  }
  Card card_;
};

InputEvent KeyDown(Key key) {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.id = static_cast<int>(key);
  return e;
}

bool Same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The killed defenders die before the countdown begins; mostDuring and atEnd are the two numbers
// that Refill() returns.
struct RefillCase {
  const char* name;
  int floor;
  Card::CooldownMode mode;
  int killed;
  int mostDuring, atEnd;
};

class FloorRefill : public Floors, public testing::WithParamInterface<RefillCase> {};

TEST_P(FloorRefill, ReadinessGrowsByTheCardsModeAndIsFullAtTheEnd) {
  Start();
  const RefillCase& c = GetParam();
  KillFloor(c.floor, c.killed);
  const auto [most, end] = Refill(c.floor, c.mode);
  EXPECT_EQ(most, c.mostDuring);
  EXPECT_EQ(end, c.atEnd);
  EXPECT_EQ(Label(c.floor), std::to_string(c.atEnd));
}

// Floor 0 holds 20 defenders. Half gives 20 / 2 = 10 during the countdown and the rest at its end;
// Normal adds them bit by bit, so 19 are ready before the last one. Five dead leave 15 alive,
// hence 14 and 15. On floor 1 half of 3 rounds down to 1, while a lone defender counts as 1, not
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, FloorRefill,
                         testing::Values(RefillCase{"Floor0Half", 0, Card::CooldownMode::Half, 0, 10, 20},
                                         RefillCase{"Floor0Normal", 0, Card::CooldownMode::Normal, 0, 19, 20},
                                         RefillCase{"Floor0FiveDead", 0, Card::CooldownMode::Normal, 5, 14, 15},
                                         RefillCase{"Floor1Half", 1, Card::CooldownMode::Half, 0, 1, 3},
                                         RefillCase{"OneDefenderHalf", 3, Card::CooldownMode::Half, 0, 1, 1}),
                         [](const testing::TestParamInfo<RefillCase>& info) { return std::string(info.param.name); });

TEST_F(Floors, OneDefenderInHalfModeIsReadyFromHalfWay) {
  Start();
  card_ = *Ui().cards[3];
  card_.cooldownMode = Card::CooldownMode::Half;
  Ui().cards[3] = &card_;
  Ui().RemoveReadyShooters(3);
  const float reload = card_.castleAttack->attackCooldown;
  // The margin is a little more than one frame (about 0.017 s), so a step taken from above it
  // still ends before half way and the check for 0 holds.
  while (Ui().cardCooldowns[3] > reload / 2 + 0.02f) {
    world_->Step();
    EXPECT_EQ(Ui().shootersReady[3], 0);
  }
  // At most 0.02 s remain to half way, and three frames cover 0.05 s.
  world_->Step(3);
  EXPECT_EQ(Ui().shootersReady[3], 1);
}

TEST_F(Floors, TheMatchStartsWithFloorsZeroAndThreeLoadedAndTheFramesByState) {
  Start();
  world_->Step();
  EXPECT_TRUE(Ui().IsLoaded(0));
  EXPECT_TRUE(Ui().IsLoaded(3));
  EXPECT_EQ(Ui().shootersReady[1], 0);
  EXPECT_EQ(Label(0), "20");
  // Entry 0 marks the selected floor, 1 a ready one and 2 one that is counting down; the tests
  // below use 3 for exhausted.
  EXPECT_TRUE(Same(Frame(0), Entry(0))) << "selected";
  EXPECT_TRUE(Same(Frame(1), Entry(2))) << "counting down";
  EXPECT_TRUE(Same(Frame(3), Entry(1))) << "ready";
  const auto& icon = *Ui().floorCardIcon[1]->GetMaterial();
  // Two frames into the reload, the elapsed share has left 0 but is still small.
  EXPECT_GT(icon.GetFloat(Material::CooldownId()), 0);
  EXPECT_LT(icon.GetFloat(Material::CooldownId()), 0.1f);
  EXPECT_EQ(icon.GetFloat(Material::ColorOnId(), -1), 0) << "greyed while nothing is ready";
  EXPECT_NE(Ui().floorCardIcon[0]->GetMaterial(), Ui().floorCardIcon[1]->GetMaterial()) << "a material per icon";
}

TEST_F(Floors, AFloorWhoseDefendersAllDiedIsNeverReadyAndShowsExhausted) {
  Start();
  // Floor 3 holds a single defender, so one death empties it.
  KillFloor(3, 1);
  EXPECT_EQ(Ui().deadShooters[3], 1);
  EXPECT_EQ(Label(3), "0");
  world_->Step();
  EXPECT_FALSE(Ui().IsLoaded(3)) << "0 ready of 0 alive is not loaded";
  EXPECT_TRUE(Same(Frame(3), Entry(3)));
  // The refresh must not bring back a floor with nobody left alive.
  Ui().RefreshCooldowns();
  world_->Step();
  EXPECT_FALSE(Ui().IsLoaded(3));
  Side(0).SelectFloor(3);
  world_->Step();
  EXPECT_TRUE(Same(Frame(3), Entry(0))) << "the selected floor wins";
}

TEST_F(Floors, AReloadTimeOfZeroLeavesTheFloorLoadedAndTheIconFinite) {
  Start();
  AttackDataRanged attack = *Ui().cards[1]->castleAttack;
  // With a reload of 0, dividing the elapsed time by the reload would give NaN, which the isfinite
  // check at the end rules out for the icon.
  attack.attackCooldown = 0;
  card_ = *Ui().cards[1];
  card_.castleAttack = &attack;
  Ui().cards[1] = &card_;
  // The shot leaves the floor with 0 ready; the single frame after it must already bring back all
  // 3.
  Ui().RemoveReadyShooters(1);
  world_->Step();
  EXPECT_EQ(Ui().shootersReady[1], 3);
  EXPECT_TRUE(std::isfinite(Ui().floorCardIcon[1]->GetMaterial()->GetFloat(Material::CooldownId())));
}

TEST_F(Floors, TouchesByFiringMode) {
  Start();
  Player& p = Side(0);
  // Slingshot (ballista, floor 1): selected with nothing ready; the empty shot is firing's answer.
  Ui().FloorSelectionTouched(1);
  EXPECT_EQ(p.selectedFloor, 1);
  // Trebuchet (floor 2) with nothing ready: neither selected nor a sweep.
  Ui().FloorSelectionTouched(2);
  EXPECT_EQ(p.selectedFloor, 1);
  EXPECT_EQ(p.trebuchetFiringPhase, 0);
  // Floor 2 refuses a touch while empty, so it is made ready before the second try.
  Ui().RefreshCooldowns();
  Ui().FloorSelectionTouched(2);
  EXPECT_EQ(p.selectedFloor, 2);
  EXPECT_EQ(p.firingMode, PlayerFiringMode::Trebuchet);
  // While a trebuchet sweep is aimed, a slingshot floor is not taken.
  p.trebuchetFiringPhase = 1;
  Ui().FloorSelectionTouched(0);
  EXPECT_EQ(p.selectedFloor, 2);
  // Firing empties the floor and goes back to floor 0.
  Ui().RemoveReadyShooters(2);
  EXPECT_EQ(p.selectedFloor, 0);
  EXPECT_EQ(p.trebuchetFiringPhase, 0);
  EXPECT_EQ(Ui().shootersReady[2], 0);
  EXPECT_EQ(Label(2), "0");
}

TEST_F(Floors, TheSpellFloorCastsOnlyWhenReadyAndEmptiesOnACast) {
  Start();
  Player& p = Side(0);
  LogCapture log;
  // The match starts with this floor loaded, so it is emptied first to try a touch with nothing
  // ready.
  Ui().RemoveReadyShooters(3);
  const float countdown = Ui().cardCooldowns[3];
  Ui().FloorSelectionTouched(3);
  EXPECT_EQ(log.Lines().size(), 0u) << "nothing ready: ignored silently";
  EXPECT_FLOAT_EQ(Ui().cardCooldowns[3], countdown);
  Ui().RefreshCooldowns();
  Ui().FloorSelectionTouched(3);
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_FALSE(Ui().IsLoaded(3)) << "the spell was cast, so the floor empties";
  EXPECT_GT(Ui().cardCooldowns[3], 0);
  EXPECT_EQ(p.selectedFloor, 0);
}

TEST_F(Floors, AnInactiveSideIgnoresTouchesAndItsFramesGreyOnce) {
  Start();
  Player& p = Side(0);
  p.DisablePlayer();
  // Read before any frame runs: DisablePlayer() itself greys the frames, and the next frame's
  // refresh replaces that colour.
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(Same(Frame(f), Entry(3))) << "floor " << f;
  Ui().FloorSelectionTouched(1);
  EXPECT_EQ(p.selectedFloor, 0);
  world_->Step();
  EXPECT_TRUE(Same(Frame(3), Entry(1))) << "the frame refresh paints by state again";
}

TEST_F(Floors, F2MakesEveryFloorReady) {
  Start();
  KillFloor(0, 5);
  Ui().RemoveReadyShooters(0);
  // The key is only queued here; the next Step() handles it.
  Input::Queue(KeyDown(Key::F2));
  world_->Step();
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(Ui().IsLoaded(f)) << "floor " << f;
  // The five dead stay out of the refill: 20 - 5 = 15.
  EXPECT_EQ(Ui().shootersReady[0], 15);
  EXPECT_EQ(Label(0), "15");
}

TEST_F(Floors, TheCastleFallKillsEveryDefenderAndEachDeathDrainsMorale) {
  Start();
  world_->Step();
  MoraleManager& morale = *MoraleManager::instance;
  // Each death is expected to cost the defender's full maxHealth, so the sum over the four floors
  // is the defenders' share of the drain.
  float defenders = 0;
  for (int f = 0; f < 4; ++f)
    for (const CastleUnit* unit : Ui().castleUnits[f]) defenders += unit->maxHealth;
  // No reserves to write off when the side goes out of play: the drain is the castle's and
  // the defenders' alone.
  Side(0).cardUI->reserves.fill(0);
  const float before = morale.playerMorale[0];
  // One hit large enough to fell the castle, which in turn kills the defenders on all floors.
  Side(0).TakeDamage(1000);
  EXPECT_NEAR(morale.playerMorale[0], before - morale.playerCastleMorale[0] - defenders, 1e-3f);
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(Ui().deadShooters[f], GVar::maxDefendersPerFloor[f]);
    for (const CastleUnit* unit : Ui().castleUnits[f]) {
      EXPECT_EQ(unit->status, UnitStatus::Dead);
      EXPECT_TRUE(unit->Object().ActiveSelf()) << "the dead stay on their floor";
    }
  }
  world_->Step();
  // Starts at floor 1 because floor 0 is still selected, and the selected colour wins over the
  // exhausted one.
  for (int f = 1; f < 4; ++f) EXPECT_TRUE(Same(Frame(f), Entry(3)));
}

TEST_F(Floors, DefendersStandOnTheirSidesDefenderLayerAndTheDeadStayDown) {
  Start();
  for (int side = 0; side < 2; ++side)
    for (int f = 0; f < 4; ++f)
      for (const CastleUnit* unit : Ui(side).castleUnits[f]) {
        EXPECT_EQ(unit->floorIndex, f);
        EXPECT_EQ(unit->_collider->Layer(), side == 0 ? GVar::LAYER_P1_CASTLE_UNITS : GVar::LAYER_P2_CASTLE_UNITS);
      }
  CastleUnit& fallen = *Ui().castleUnits[0][0];
  const Vec3 at = fallen.Object().Position();
  fallen.DeathActions(false);
  world_->Step(30);
  // Asking a dead defender to idle must change nothing: its animator has to remain in Death while
  // its neighbour idles.
  fallen.PlayIdle(0);
  EXPECT_TRUE(fallen.animator->GetCurrentStateInfo().IsName("Death"));
  EXPECT_EQ(fallen.Object().Position(), at) << "a defender never walks";
  EXPECT_TRUE(Ui().castleUnits[0][1]->animator->GetCurrentStateInfo().IsName("Idle"));
}

}  // namespace
