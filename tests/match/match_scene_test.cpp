// The match as "GameScene" sets it up: the first frame's order, the game modes, odd saves,
// the castle's fall, mana, and the battlefield's authored values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/content_loader.h"
#include "match/execution_order.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/scene/application.h"
#include "platform/scene/input.h"
#include "profiles/campaign_ai_loadouts.h"
#include "profiles/file_io.h"
#include "scenes/battlefield_names.h"
#include "tests/support/match_sandbox.h"
#include "tests/support/test_world.h"
#include "units/castle_unit.h"

using namespace engine;
using CardId = Card::CardId;
using Mode = GameManagerGameMode;

namespace {

// The key travels in the event's id as a plain integer; the other fields keep their defaults.
InputEvent KeyEvent(InputEvent::Type type, Key key) {
  InputEvent e;
  e.type = type;
  e.id = static_cast<int>(key);
  return e;
}

// Reads what the match setup left behind: a probe that runs its first frame in the hands'
// place of the order.
struct HandProbe : Behaviour {
  static constexpr int kExecutionOrder = ExecutionOrder::kCardUI;
  bool sawCards = false;
  void OnStart() override {
    const GameManager* gm = GameManager::instance;
    // A missing manager ends the chain at once, so a setup that never ran shows as a failed
    // expectation and not as a null dereference.
    sawCards = gm && gm->players[0]->cardUI->cards[0] && gm->players[1]->cardUI->cards[0] &&
               !gm->players[1]->floorUI->castleUnits[0].empty();
  }
};

class MatchScene : public ::testing::Test {
 protected:
  // The world goes first, while the sandbox it was loaded in still stands. The members'
  // declaration order gives the same order.
  ~MatchScene() override { world_.reset(); }

  // Saves a profile for a side before the scene reads it.
  void Save(int side, const Profile& profile) {
    // The paths are set up for this one save and forgotten again before the scene starts.
    // ASSERT_TRUE leaves only this helper, not the calling test, so a failed save also skips
    // ForgetPaths.
    FileIO::InitializePaths();
    ASSERT_TRUE(FileIO::SaveProfile(side, profile));
    FileIO::ForgetPaths();
  }
  Profile Default() const { return Profile::CreateDefaultProfile(*ContentLoader::Shared()); }

  // Loads "GameScene" and runs its first frame.
  void Start() {
    // emplace destroys an earlier world before it builds the new one. A failed ASSERT here returns
    // from Start alone; the test body goes on.
    world_.emplace();
    ASSERT_TRUE(world_->LoadScene(GVar::GameScene));
    world_->Step();
    ASSERT_NE(GameManager::instance, nullptr);
  }
  // Valid only once a first frame has run: the instance is dereferenced without a check.
  Player& Side(int side) { return *GameManager::instance->players[side]; }

  // Declared before the world, so that it is destroyed after it.
  MatchSandbox sandbox_{"match"};
  std::optional<TestWorld> world_;
};

TEST_F(MatchScene, SetupRunsBeforeTheHandsAndSideZeroBeforeSideOne) {
  LogCapture log;
  // The steps of Start() are written out because the probe has to be added between the load and
  // the first frame. Added later, it would start in a frame after the setup and prove nothing
  // about the order.
  world_.emplace();
  ASSERT_TRUE(world_->LoadScene(GVar::GameScene));
  auto* probe = world_->World().CreateObject("Probe")->AddBehaviour<HandProbe>();
  world_->Step();
  EXPECT_TRUE(probe->sawCards);
  // Every defender card's template is registered: no floor falls back to castle archers.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("No template"), std::string::npos) << line.text;
  for (int side = 0; side < 2; ++side)
    for (int f = 0; f < 4; ++f)
      EXPECT_EQ(static_cast<int>(Side(side).floorUI->castleUnits[f].size()), GVar::maxDefendersPerFloor[f]);
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << "the shipped battlefield and match files read clean";
}

TEST_F(MatchScene, TheSetupFillsHandFloorsDefendersAndSelectsFloorZero) {
  Start();
  // No profile was saved, so both sides are expected to play the default one.
  const Profile expected = Default();
  for (int side = 0; side < 2; ++side) {
    Player& p = Side(side);
    EXPECT_EQ(p.profile, expected);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(p.cardUI->cards[i]->cardId, expected.attackerLoadout[i]);
      EXPECT_EQ(p.cardUI->reserves[i], expected.attackerAmounts[i]);
      EXPECT_EQ(p.floorUI->cards[i]->cardId, expected.defenderLoadout[i]);
      EXPECT_EQ(static_cast<int>(p.floorUI->castleUnits[i].size()), GVar::maxDefendersPerFloor[i]);
    }
    EXPECT_EQ(p.selectedFloor, 0);
    // Selecting a floor takes over the firing mode of that floor's card, so the two must agree
    // right after the setup.
    EXPECT_EQ(p.firingMode, p.floorUI->cards[0]->firingMode);
    EXPECT_EQ(p.health, 200);
    // Floor 0's archers stand behind shoot position 0, toward their own castle.
    const float front = p.shootPositions[0]->Position().x;
    const float back = p.floorUI->castleUnits[0][10]->Object().Position().x;
    // The factor folds both sides into one check. Side 0's castle lies toward -x: with front at -8
    // and back at -9 the product is -1 * 1. Side 1 is mirrored: 8 and 9 give 1 * -1, again below
    // zero.
    EXPECT_LT((back - front) * (side == 0 ? 1 : -1), 0) << "side " << side;
    EXPECT_NEAR(p.floorUI->castleUnits[3][0]->Object().Position().y, p.shootPositions[9]->Position().y, 1e-4f);
  }
  EXPECT_EQ(Application::TargetFrameRate(), 60);
}

// One row: the mode stored before the match, the mode the manager must end up with, and whether
// side 1 is played by the computer. The name override is legal for a field, since the word is
// special only after a function's declarator.
struct ModeCase {
  const char* name;
  Mode override;
  Mode expected;
  bool side1Computer;
};

class MatchModes : public MatchScene, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MatchModes, OnlySingleplayerHandsSideOneToTheComputer) {
  PermanentDataStorage::overrideGameMode = GetParam().override;
  // Picks row 3 of the campaign tables. It is stored for each mode, but only the singleplayer case
  // may let it change side 1.
  PermanentDataStorage::currentMission = 3;
  Profile own = Default();
  own.playerName = "Alice";
  Save(0, own);
  Start();
  EXPECT_EQ(GameManager::instance->gameMode, GetParam().expected);
  EXPECT_FALSE(Side(0).AIControlled);
  EXPECT_EQ(Side(0).profile.playerName, "Alice");
  EXPECT_EQ(Side(1).AIControlled, GetParam().side1Computer);
  if (GetParam().side1Computer) {
    EXPECT_FALSE(Side(1).aimHelp->ActiveSelf());
  } else {
    // A person's guide is hidden while no finger aims and shows with the drag.
    Side(1).SwipeActive({1500, 500}, {300, -300}, 0.05f);
    EXPECT_TRUE(Side(1).aimHelp->ActiveSelf());
  }
  if (GetParam().side1Computer) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Side(1).profile.attackerLoadout[i], CampaignAILoadouts::attackerLoadout[3][i]);
      EXPECT_EQ(Side(1).cardUI->reserves[i], CampaignAILoadouts::attackerAmounts[3][i]);
      // The loaded floors' timers have been counting since the computer's first frame.
      EXPECT_LE(Side(1).AIShootCooldowns[i], GVar::AICooldownBetweenShots);
      // One frame of 1/60 s has been taken off the full cooldown, about 0.017, so the timer lies
      // just below it; 0.1 leaves room for that.
      EXPECT_GT(Side(1).AIShootCooldowns[i], GVar::AICooldownBetweenShots - 0.1f);
      const float c = Side(1).cardUI->cards[i]->groundSummonCooldown;
      // The first wait is spread over a range that grows with the card's summon cooldown. For a
      // cooldown of 10 it must lie between 0.5 + 1 = 1.5 and 1 + 2 = 3.
      EXPECT_GE(Side(1).AICardActivationCooldowns[i], 0.5f + 0.1f * c);
      EXPECT_LE(Side(1).AICardActivationCooldowns[i], 1.0f + 0.2f * c);
    }
  } else {
    EXPECT_TRUE(Side(1).AICardActivationCooldowns.empty());
  }
}

// The last argument turns each row's name into part of the test's name, so the names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, MatchModes,
                         ::testing::Values(ModeCase{"UnsetKeepsLocal", Mode::Unset, Mode::Local, false},
                                           ModeCase{"Local", Mode::Local, Mode::Local, false},
                                           ModeCase{"Online", Mode::Online, Mode::Online, false},
                                           ModeCase{"Singleplayer", Mode::Singleplayer, Mode::Singleplayer, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchScene, MissionsOutsideTheTableStillGiveTheComputerAFullHand) {
  // -1 lies before the table's first row and 36 past its last.
  for (int mission : {-1, 36}) {
    // The storage is static and outlives the world, so each round resets it and then sets again
    // what the match needs.
    PermanentDataStorage::Reset();
    PermanentDataStorage::beginGameImmediately = true;
    PermanentDataStorage::overrideGameMode = Mode::Singleplayer;
    PermanentDataStorage::currentMission = mission;
    Start();
    for (int i = 0; i < 4; ++i) EXPECT_NE(Side(1).cardUI->cards[i], nullptr) << "mission " << mission;
    // Taken down before the next round changes the static settings under a running match.
    world_.reset();
  }
}

TEST_F(MatchScene, AWrongCardIdIsLoggedAndPlaysTheDefaultCardThere) {
  Profile odd = Default();
  // Two kinds of wrong id: 200 belongs to no card, while the grunt below is a real card in the
  // wrong kind of slot. Both must be replaced by the default card of the same slot.
  odd.attackerLoadout[1] = static_cast<CardId>(200);
  odd.defenderLoadout[2] = CardId::Card_Grunt;  // a unit card on a floor
  odd.attackerAmounts[0] = 150;
  odd.attackerAmounts[3] = -1;
  Save(0, odd);
  LogCapture log;
  Start();
  int wrong = 0;
  // The comparison adds 1 for each line with exactly this text. The two odd amounts below must not
  // add to it.
  for (const LogLine& line : log.Lines()) wrong += line.text == "Wrong CardId in profile";
  EXPECT_EQ(wrong, 2);
  const Profile defaults = Default();
  EXPECT_EQ(Side(0).cardUI->cards[1]->cardId, defaults.attackerLoadout[1]);
  EXPECT_EQ(Side(0).floorUI->cards[2]->cardId, defaults.defenderLoadout[2]);
  // Amounts are brought into 0 to 99 without being replaced by the default: 150 becomes 99 and -1
  // becomes 0.
  EXPECT_EQ(Side(0).cardUI->reserves[0], 99);
  EXPECT_EQ(Side(0).cardUI->reserves[3], 0);
  EXPECT_EQ(Side(1).profile, defaults);
}

TEST_F(MatchScene, TheCastleFallsOnceAndTakesItsSideOutOfPlay) {
  Start();
  Player& p = Side(0);
  // 200 - 150 leaves 50, a quarter of the full health, and the castle still stands.
  p.TakeDamage(150);
  EXPECT_FLOAT_EQ(p.health / p.maxHealth, 0.25f);
  EXPECT_FALSE(p.isDestroyed);
  EXPECT_FALSE(p.brokenCastle->ActiveSelf());
  // The remaining 50 bring the health to exactly zero, which already counts as the fall.
  p.TakeDamage(50);
  EXPECT_FLOAT_EQ(p.health, 0);
  EXPECT_TRUE(p.isDestroyed);
  EXPECT_FALSE(p.isActive);
  EXPECT_TRUE(p.brokenCastle->ActiveSelf());
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(p.floorUI->Alive(f), 0);
    for (const CastleUnit* defender : p.floorUI->castleUnits[f]) EXPECT_EQ(defender->status, UnitStatus::Dead);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.cardUI->reserves[i], 0);
    EXPECT_FALSE(p.cardUI->unitReady[i]);
  }
  p.TakeDamage(500);
  EXPECT_FLOAT_EQ(p.health, 0) << "a fallen castle ignores later hits";
  // 20 is the whole crew of floor 0. The extra hit must not run the fall again and count the same
  // dead twice.
  EXPECT_EQ(p.floorUI->deadShooters[0], 20);
  EXPECT_FALSE(Side(1).isDestroyed);
}

TEST_F(MatchScene, TheDeveloperKeysFellACastleOnlyInDeveloperMode) {
  Start();
  Input::Queue(KeyEvent(InputEvent::Type::KeyDown, Key::Alpha2));
  world_->Step();
  EXPECT_FALSE(Side(1).isDestroyed);
  Application::SetDeveloperMode(true);
  // The key is released first so that the next KeyDown is a new press and not the held key from
  // before.
  Input::Queue(KeyEvent(InputEvent::Type::KeyUp, Key::Alpha2));
  world_->Step();
  Input::Queue(KeyEvent(InputEvent::Type::KeyDown, Key::Alpha2));
  world_->Step();
  // The digit is one more than the side's index: the 2 key fells side 1.
  EXPECT_TRUE(Side(1).isDestroyed);
  EXPECT_FALSE(Side(0).isDestroyed);
}

TEST_F(MatchScene, ManaRechargesOnlyWhenCardsCostMana) {
  Start();
  Player& p = Side(0);
  world_->Step(60);
  EXPECT_FLOAT_EQ(p.rawMana, 0);
  // The flag is read while the match runs, so it takes effect without loading the scene again.
  GVar::cardsRequireMana = true;
  world_->Step(240);
  EXPECT_NEAR(p.rawMana, 1.0f, 0.01f);  // 0.25 per second for 4 seconds
  // F2 fills the mana to its limit of 10 in one frame.
  Input::Queue(KeyEvent(InputEvent::Type::KeyDown, Key::F2));
  world_->Step();
  EXPECT_FLOAT_EQ(p.rawMana, 10);
  p.rawMana = 2;
  // A negative amount spends mana and has no lower limit: 2 - 3 = -1. Upward the value is capped,
  // so -1 + 50 ends at 10 and not at 49.
  p.RechargeMana(-3);
  EXPECT_FLOAT_EQ(p.rawMana, -1);
  p.RechargeMana(50);
  EXPECT_FLOAT_EQ(p.rawMana, 10);
  p.isActive = false;
  p.rawMana = 0;
  // On an active side these 60 frames would add 0.25.
  world_->Step(60);
  EXPECT_FLOAT_EQ(p.rawMana, 0) << "an inactive side does nothing";
}

TEST_F(MatchScene, AFloorWithoutACardKeepsTheFiringMode) {
  Start();
  Player& p = Side(0);
  // Set by hand to a mode that floor 0 does not have, so that a SelectFloor that touched the mode
  // would show.
  p.firingMode = PlayerFiringMode::Trebuchet;
  p.floorUI->cards[1] = nullptr;
  p.SelectFloor(1);
  EXPECT_EQ(p.selectedFloor, 1);
  EXPECT_EQ(p.firingMode, PlayerFiringMode::Trebuchet);
  // Floors run from 0 to 3. An index past them must leave the mode alone too, without reading
  // beyond the cards.
  p.SelectFloor(7);
  EXPECT_EQ(p.firingMode, PlayerFiringMode::Trebuchet);
}

TEST_F(MatchScene, TheMasksHoldExactlyTheirLayers) {
  Start();
  const GameManager& gm = *GameManager::instance;
  // A mask has bit n set for layer n, so layer 8 alone gives 256. Side 1's three layers lie eight
  // above side 0's.
  EXPECT_EQ(gm.terrainMask, 1u << 8);
  EXPECT_EQ(gm.P1UnitMask, 1u << 16);
  EXPECT_EQ(gm.P1CastleUnitMask, 1u << 17);
  EXPECT_EQ(gm.P1CastleMask, 1u << 18);
  EXPECT_EQ(gm.P2UnitMask, 1u << 24);
  EXPECT_EQ(gm.P2CastleUnitMask, 1u << 25);
  EXPECT_EQ(gm.P2CastleMask, 1u << 26);
  EXPECT_EQ(gm.playerColors.size(), 2u);
  EXPECT_EQ(gm.UIColors.size(), 4u);
  // Masks are of use only if the battlefield's objects sit on the matching layers, so one object
  // of each kind is looked up.
  EXPECT_EQ(world_->World().FindObject("Floor 2")->Layer(), GVar::LAYER_P1_CASTLE);
  EXPECT_EQ(world_->World().FindObject(BattlefieldNames::kTerrain)->Layer(), GVar::LAYER_TERRAIN);
}

TEST_F(MatchScene, ADuplicateManagerOrToolsRemovesItself) {
  Start();
  GameManager* first = GameManager::instance;
  Tools* firstTools = Tools::instance;
  SceneObject* second = world_->World().CreateObject("Second Manager");
  second->AddBehaviour<GameManager>();
  SceneObject* secondTools = world_->World().CreateObject("Second Tools");
  secondTools->AddBehaviour<Tools>();
  // Handles are kept because the objects are expected to be destroyed in the next frame. Resolve
  // then answers null, where the raw pointers would dangle.
  const ObjectHandle a = second->Handle(), b = secondTools->Handle();
  world_->Step();
  EXPECT_EQ(GameManager::instance, first);
  EXPECT_EQ(Tools::instance, firstTools);
  EXPECT_EQ(world_->World().Resolve(a), nullptr);
  EXPECT_EQ(world_->World().Resolve(b), nullptr);
}

TEST_F(MatchScene, ToolsAnswerFromTheLoadedSides) {
  Start();
  EXPECT_EQ(Tools::GetOpponent(0), &Side(1));
  EXPECT_EQ(Tools::GetOpponent(1), &Side(0));
  EXPECT_EQ(Tools::GetOpponent(2), nullptr);
  const Profile& p = Side(0).profile;
  // The lookup covers attackers only, which the pair of checks shows: an attacker card is found
  // and a defender card of the same profile is not.
  EXPECT_TRUE(Tools::LoadoutsContainUnit(p.attackerLoadout[0]));
  // A defender card sits only in the defender loadouts.
  EXPECT_FALSE(Tools::LoadoutsContainUnit(p.defenderLoadout[0]));
  const Card* floor0 = Tools::GetCardWithId(p.defenderLoadout[0]);
  ASSERT_NE(floor0->castleAttack, nullptr);
  EXPECT_TRUE(Tools::LoadoutsContainProjectile(floor0->castleAttack->projectileData->projectileId));
  LogCapture log;
  EXPECT_EQ(Tools::GetCardWithId(static_cast<CardId>(200)), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Unknown not found"));
  EXPECT_EQ(Tools::GetSmallIntString(0), "0");
  EXPECT_EQ(Tools::GetSmallIntString(100), "100");
  EXPECT_EQ(Tools::GetSmallIntString(250), "250");
  // The addresses are compared, not the texts: a small number must return the stored string at its
  // own index and not a new one.
  EXPECT_EQ(&Tools::GetSmallIntString(42), &Tools::smallIntString[42]);
}

}  // namespace

TEST_F(MatchScene, DefendersSleepThroughTheirFramesAndCountNoTimersWhileTheyDo) {
  Start();
  CastleUnit& defender = *Side(0).floorUI->castleUnits[0][0];
  // Taken before the long run. The comparison below is exact, since a timer that nothing counts
  // keeps the same bits.
  const float cooldown = defender.attackCooldownTimer, check = defender.moveTargetCheckTimer;
  // Past the world's log of skipped deltas, so the sleeper is woken and handed them at least once.
  for (int frame = 0; frame < static_cast<int>(engine::World::kDeltaLogFrames) + 200; ++frame) world_->Step();
  for (int side = 0; side < 2; ++side)
    for (int f = 0; f < 4; ++f)
      for (const CastleUnit* d : Side(side).floorUI->castleUnits[f]) EXPECT_TRUE(d->UpdatesAsleep());
  EXPECT_EQ(defender.attackCooldownTimer, cooldown) << "a defender's timers never run";
  EXPECT_EQ(defender.moveTargetCheckTimer, check);
  defender.SetEnabled(false);
  EXPECT_FALSE(defender.UpdatesAsleep());
  defender.SetEnabled(true);
  // Switching the defender on does not put it to sleep by itself; it takes a frame of its own to
  // do so.
  world_->Step();
  EXPECT_TRUE(defender.UpdatesAsleep()) << "switched back on, it sleeps again from its next frame";
}
