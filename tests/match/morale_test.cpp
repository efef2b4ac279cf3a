// Morale and the end of the match in the real "GameScene": the pools the castles and hands
// declare, the drains that decide the match, the slow motion, the panels and stings by mode
// and loser, the campaign progress, the castle fall's effects and the way back to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hud/card_ui.h"
#include "match/content_loader.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/morale_manager.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "menus/loading_screen.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/render/particle_system.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "profiles/file_io.h"
#include "tests/support/match_sandbox.h"
#include "tests/support/test_world.h"

using namespace engine;
using CardId = Card::CardId;
using Mode = GameManagerGameMode;

namespace {

// More frames than the slow motion and any scene load take.
constexpr int kFrameLimit = 600;

// Sets up saves before the scene is loaded, starts the match with chosen multipliers and reads the
// bars, the sounds and the result screen. The helpers that go through the manager or the world
// need Start() or a loaded scene first.
class Morale : public ::testing::Test {
 protected:
  ~Morale() override {
    world_.reset();
    // Input is static, so a finger left down by one test would still be down in the next.
    Input::Reset();
  }

  // Side `side`'s saved hand: `cards` with `reserves`, the default floors.
  void SaveHand(int side, std::array<CardId, 4> cards, std::array<int, 4> reserves) {
    // Starts from the default profile so that only the hand differs and the floors stay valid.
    Profile p = Profile::CreateDefaultProfile(*ContentLoader::Shared());
    for (size_t i = 0; i < 4; ++i) {
      p.attackerLoadout[i] = cards[i];
      p.attackerAmounts[i] = reserves[i];
    }
    FileIO::InitializePaths();
    ASSERT_TRUE(FileIO::SaveProfile(side, p));
    FileIO::ForgetPaths();
  }
  void StoreCampaign(int missionsCompleted) {
    FileIO::InitializePaths();
    ASSERT_TRUE(FileIO::SaveCampaignProfile(missionsCompleted));
    FileIO::ForgetPaths();
  }

  // Loads "GameScene" (multipliers of 1 unless told otherwise) and runs its first frames,
  // past the effect managers' quiet period.
  void Start(float moraleMultiplier = 1, float castleMoraleMultiplier = 1) {
    world_.emplace();
    ASSERT_TRUE(world_->LoadScene(GVar::GameScene));
    ASSERT_NE(MoraleManager::instance, nullptr);
    // Set after the load, which creates the manager, and before the first step, in which castle
    // and hand declare their pools. Any later, the multipliers would miss the declaration.
    M().moraleMultiplier = moraleMultiplier;
    M().castleMoraleMultiplier = castleMoraleMultiplier;
    world_->Step(20);
    // Sounds of the opening frames are dropped, so that the history holds only what the test
    // causes.
    Silent().ClearHistory();
  }
  MoraleManager& M() { return *MoraleManager::instance; }
  Player& Side(int side) { return *GameManager::instance->players[side]; }
  SilentAudioBackend& Silent() { return *world_->GetRuntime().Audio().Silent(); }
  std::vector<std::string> Played() {
    std::vector<std::string> names;
    for (const auto& p : Silent().History()) names.push_back(p.clip);
    return names;
  }
  // The bar's share as drawn, which is not always the pool's true share.
  float Fill(int side) { return M().playerMoraleBars[side]->FillAmount(); }
  // Steps until the result screen shows; the unscaled seconds that took.
  double StepToResultScreen() {
    // Measured in unscaled time, because the slow motion stretches scaled seconds. The frame limit
    // keeps a screen that never comes from hanging the test.
    const double from = Time::UnscaledTimeSinceStart();
    for (int i = 0; i < kFrameLimit && !M().WinScreen->ActiveSelf(); ++i) world_->Step();
    EXPECT_TRUE(M().WinScreen->ActiveSelf()) << "the result screen never came";
    return Time::UnscaledTimeSinceStart() - from;
  }

  MatchSandbox sandbox_{"morale"};
  std::optional<TestWorld> world_;
};

TEST_F(Morale, CastleAndHandDeclareThePoolsAtTheFirstFrame) {
  // 2 grunts (6 hp, 2x3), 1 archer (4 hp, 2x2), 3 giants (60 hp, 1x1), no dragon.
  SaveHand(0, {CardId::Card_Grunt, CardId::Card_Archer, CardId::Card_Giant, CardId::Card_Dragon}, {2, 1, 3, 0});
  Start(0.5f, 2);
  // Each reserve counts its unit's hit points times the units in its formation: 72 for the grunts,
  // 16 for the archers and 180 for the giants, 268 in all. The dragon has no reserve and adds
  // nothing.
  const float units = 2 * 6 * 6 + 1 * 4 * 4 + 3 * 60;
  // The castle's share is its health of 200 times both multipliers: 200 * 2 * 0.5 = 200.
  EXPECT_FLOAT_EQ(M().playerCastleMorale[0], 2 * 200 * 0.5f);
  // The units take only the general multiplier: 268 * 0.5 = 134, and with the castle's 200 the
  // pool is 334.
  EXPECT_FLOAT_EQ(M().playerMaxMorale[0], 0.5f * units + 200);
  EXPECT_FLOAT_EQ(M().playerMorale[0], M().playerMaxMorale[0]);
  EXPECT_FLOAT_EQ(Fill(0), 1);

  // Out of play, the hand writes every unplayed reserve off in raw hit points; the castle's
  // share still stands.
  Side(0).DisablePlayer();
  // The write-off ignores the multiplier that halved the units' share: 334 - 268 = 66. That is
  // still above zero, so the match stays undecided.
  EXPECT_FLOAT_EQ(M().playerMorale[0], M().playerMaxMorale[0] - units);
  for (int r : Side(0).cardUI->reserves) EXPECT_EQ(r, 0);
  EXPECT_FALSE(M().Decided());
}

TEST_F(Morale, AFallenCastleThenItsUnplayedReservesEndTheMatch) {
  SaveHand(1, {CardId::Card_Dragon, CardId::Card_Grunt, CardId::Card_Grunt, CardId::Card_Grunt}, {1, 0, 0, 0});
  Start();
  // With multipliers of 1 the castle gives 200, which leaves 40 for the one dragon.
  ASSERT_FLOAT_EQ(M().playerMaxMorale[1], 240);
  Side(1).TakeDamage(150);
  EXPECT_FALSE(M().Decided()) << "a standing castle costs no morale";
  EXPECT_FLOAT_EQ(M().playerMorale[1], 240);

  // The last 50 fell the castle. That takes its 200 from the pool and puts the side out of play,
  // which writes off the dragon's 40, so 240 reaches zero within this one call.
  Side(1).TakeDamage(50);
  EXPECT_TRUE(M().playerLost[1]);
  EXPECT_FALSE(M().playerLost[0]);
  EXPECT_TRUE(M().CheckMorale(1));
  EXPECT_FALSE(M().CheckMorale(0));
  EXPECT_FLOAT_EQ(M().playerMorale[1], 0);
  EXPECT_FLOAT_EQ(Fill(1), 0);
  // Both sides stop; the winner's unplayed reserves are not counted against it.
  EXPECT_FALSE(Side(0).isActive);
  EXPECT_FALSE(Side(1).isActive);
  // Putting a side out of play writes off its reserves, but by now the match is decided and that
  // drain must not count.
  EXPECT_FLOAT_EQ(M().playerMorale[0], M().playerMaxMorale[0]);
}

TEST_F(Morale, TheBarNeverLooksEmptyWhileTheSideStands) {
  Start();
  const float pool = M().playerMaxMorale[0];
  struct Case {
    // The drains add up from row to row. The true shares left are 0.5, 0.08, 0.05 and 0.01; the
    // last two are shown as 0.07, the least a standing side's bar shows.
    float drainedShare, shown;
  } cases[] = {{0.5f, 0.5f}, {0.42f, 0.08f}, {0.03f, 0.07f}, {0.04f, 0.07f}};
  for (const Case& c : cases) {
    M().UpdateMorale(0, c.drainedShare * pool);
    EXPECT_NEAR(Fill(0), c.shown, 1e-4f) << "after draining another " << c.drainedShare;
  }
  EXPECT_FALSE(M().Decided());
  // The small extra makes sure that rounding in the earlier drains cannot leave a remainder above
  // zero.
  M().UpdateMorale(0, 0.01f * pool + 0.01f);  // the last 1 % and a little more
  EXPECT_TRUE(M().playerLost[0]);
  EXPECT_FLOAT_EQ(Fill(0), 0);
}

TEST_F(Morale, OnlyTheFirstSideToRunOutLosesAndLaterDrainsAreIgnored) {
  Start();
  const float pool1 = M().playerMorale[1];
  // Far more than a pool holds, so one call decides the match. The calls after it try each way to
  // drain either side again.
  M().UpdateMorale(0, 1e6f);
  M().UpdateMorale(1, 1e6f);
  M().DestroyCastle(1);
  M().UpdateMorale(0, 1e6f);
  EXPECT_TRUE(M().playerLost[0]);
  EXPECT_FALSE(M().playerLost[1]);
  EXPECT_FLOAT_EQ(M().playerMorale[1], pool1);
  EXPECT_FLOAT_EQ(Fill(1), 1);
  // One end-of-match routine: one retreat sting.
  const std::vector<std::string> played = Played();
  EXPECT_EQ(std::count(played.begin(), played.end(), "sfx/retreat"), 1);
}

TEST_F(Morale, ABadSideIsALogLineAndChangesNothing) {
  Start();
  LogCapture log;
  // Sides are 0 and 1, so 2 and -1 test both ends of the range.
  M().UpdateMorale(2, 1e6f);
  M().SetMaxMorale(-1, 100, true);
  EXPECT_FALSE(M().CheckMorale(2));
  EXPECT_FALSE(M().Decided());
  // Three calls had a bad side but only two lines are expected: CheckMorale answers false without
  // an error.
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(Morale, ANewerManagerReplacesTheOlder) {
  Start();
  auto* newer = world_->World().CreateObject("Second")->AddBehaviour<MoraleManager>();
  // The newer manager takes over in its first frame. This is the reverse of GameManager, where the
  // first one stays and a duplicate removes itself.
  world_->Step();
  EXPECT_EQ(MoraleManager::instance, newer);
  EXPECT_EQ(world_->World().FindObject("Morale Manager"), nullptr) << "the older one's object is gone";
}

// One way for a match to end. With two people the winner's panel is shown; against the computer, a
// loss of side 0 shows the defeat panel instead.
struct EndCase {
  const char* name;
  Mode mode;
  int loser;
  const char* panel;  // the one panel shown
  const char* sting;
};

class MatchEnd : public Morale, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MatchEnd, SlowMotionThenTheLosersPanelAndItsSting) {
  const EndCase& c = GetParam();
  PermanentDataStorage::overrideGameMode = c.mode;
  // A mission outside the campaign, so a won singleplayer case saves no progress.
  PermanentDataStorage::currentMission = -1;
  Start();
  M().UpdateMorale(c.loser, 1e6f);
  // The retreat sting plays within the deciding call, long before the panel.
  EXPECT_EQ(Played(), (std::vector<std::string>{"sfx/retreat"}));
  EXPECT_FALSE(M().WinScreen->ActiveSelf());
  // 30 frames are half an unscaled second, part of the way down from 1 to the final scale. The 0.5
  // added below accounts for them.
  world_->Step(30);
  EXPECT_LT(Time::TimeScale(), 1) << "slowing down";
  EXPECT_GT(Time::TimeScale(), 0.2f);

  const double took = 0.5 + StepToResultScreen();
  EXPECT_NEAR(took, M().winDelay, 2 * TestWorld::kFrameTime) << "unscaled seconds, whatever the time scale";
  EXPECT_NEAR(Time::TimeScale(), MoraleManager::kSlowMotionTimeScale, 0.01f);
  const std::pair<const char*, SceneObject*> panels[] = {
      {"p1WinScreen", M().p1WinScreen}, {"p2WinScreen", M().p2WinScreen}, {"defeatScreen", M().defeatScreen}};
  // The names are compared with the expected one, so the right panel must be on and the other two
  // off.
  for (const auto& [name, panel] : panels) EXPECT_EQ(panel->ActiveSelf(), std::string(name) == c.panel) << name;

  EXPECT_EQ(Played().back(), "sfx/retreat") << "the sting waits one frame after the panel";
  world_->Step();
  EXPECT_EQ(Played().back(), c.sting);
  const float scale = Time::TimeScale();
  world_->Step(10);
  EXPECT_EQ(Time::TimeScale(), scale) << "the slow motion stays where it ended";
}

INSTANTIATE_TEST_SUITE_P(
    ByModeAndLoser, MatchEnd,
    ::testing::Values(EndCase{"LocalSide0Loses", Mode::Local, 0, "p2WinScreen", "sfx/win"},
                      EndCase{"LocalSide1Loses", Mode::Local, 1, "p1WinScreen", "sfx/win"},
                      EndCase{"ComputerWins", Mode::Singleplayer, 0, "defeatScreen", "sfx/lose"},
                      EndCase{"ComputerLoses", Mode::Singleplayer, 1, "p1WinScreen", "sfx/win"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Missions count from 0, while stored and expected are numbers of completed missions. With 2
// stored, missions 0 and 1 are done and mission 2 is the next, so winning it gives 3.
struct CampaignCase {
  const char* name;
  int mission, stored, loser, expected;
};

class CampaignProgress : public Morale, public ::testing::WithParamInterface<CampaignCase> {};

TEST_P(CampaignProgress, OnlyAFirstWinOfTheNextMissionCounts) {
  const CampaignCase& c = GetParam();
  StoreCampaign(c.stored);
  PermanentDataStorage::overrideGameMode = Mode::Singleplayer;
  PermanentDataStorage::currentMission = c.mission;
  Start();
  M().UpdateMorale(c.loser, 1e6f);
  // Read back without a single step: the progress is saved in the deciding call, so quitting
  // during the slow motion does not lose it.
  EXPECT_EQ(FileIO::LoadCampaignProfile(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Missions, CampaignProgress,
                         ::testing::Values(CampaignCase{"NextMissionWon", 2, 2, 1, 3},
                                           CampaignCase{"BeatenMissionWonAgain", 2, 3, 1, 3},
                                           CampaignCase{"OutsideTheCampaign", -1, 0, 1, 0},
                                           CampaignCase{"NextMissionLost", 2, 2, 0, 2}),
                         [](const ::testing::TestParamInfo<CampaignCase>& info) { return std::string(info.param.name); });

TEST_F(Morale, TheFallingCastleSoundsAndThrowsDebris) {
  Start();
  Side(0).TakeDamage(1000);
  ASSERT_FALSE(Silent().History().empty());
  // The first sound since Start() cleared the history, so the castle's crash must come before the
  // retreat sting.
  const auto& fall = Silent().History().front();
  EXPECT_EQ(fall.clip, "sfx/destroyCastle");
  EXPECT_NEAR(fall.gain, 0.5f, 0.06f);  // the effects' volume jitter is within 0.05
  SceneObject* debris = world_->World().FindObject("CastleDestruction");
  ASSERT_NE(debris, nullptr);
  EXPECT_NEAR(Vec3::Distance(debris->Position(), Side(0).Object().Position()), 0, 1e-4f);
  EXPECT_TRUE(debris->GetChild(0)->GetBehaviour<ParticleSystem>()->IsPlaying());
}

// The whole way: the game started as a player starts it, a match, its end, and the menu.
TEST_F(Morale, AFreshTouchOnTheResultScreenReturnsToTheMenuOnce) {
  // With the flag off, the start scene leads to the main menu instead of straight into a match.
  PermanentDataStorage::beginGameImmediately = false;
  world_.emplace();
  ASSERT_TRUE(world_->LoadScene(GVar::InitScene));
  const auto stepWhileLoading = [&] {
    // Bounded, so that a load that never ends fails the later checks instead of hanging.
    for (int i = 0; i < kFrameLimit && LoadingScreen::instance->IsLoading(); ++i) world_->Step();
  };
  world_->Step();
  stepWhileLoading();
  PermanentDataStorage::beginGameImmediately = true;
  ASSERT_TRUE(LoadingScreen::instance->EnterScene(GVar::GameScene));
  stepWhileLoading();
  world_->Step(20);
  // The match must begin at full speed, or the slow motion would prove nothing.
  ASSERT_EQ(Time::TimeScale(), 1);

  M().UpdateMorale(0, 1e6f);
  world_->Step(10);
  // This finger stays down until the menu loads. It has to go down before the result screen, so
  // that it can show that a held touch is not taken for a new one.
  Input::TouchDown(1, {300, 300});  // during the slow motion: nothing
  world_->Step();
  EXPECT_FALSE(LoadingScreen::instance->IsLoading());
  StepToResultScreen();
  world_->Step(5);  // the finger rests on the result screen
  EXPECT_FALSE(LoadingScreen::instance->IsLoading()) << "a resting finger is no answer";
  EXPECT_TRUE(PermanentDataStorage::beginGameImmediately);

  LogCapture log;
  // A second finger is a new touch even while the first still rests, and that starts the way back.
  Input::TouchDown(2, {600, 300});
  world_->Step();
  EXPECT_TRUE(LoadingScreen::instance->IsLoading());
  EXPECT_FALSE(PermanentDataStorage::beginGameImmediately);
  Input::TouchDown(3, {700, 300});  // another new finger while the load runs
  world_->Step();
  // A second request during a load would leave such a line, so the third finger must not have
  // asked for one.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("ignored"), std::string::npos) << line.text;
  Input::TouchUp(1, {300, 300});
  Input::TouchUp(2, {600, 300});
  Input::TouchUp(3, {700, 300});
  stepWhileLoading();
  EXPECT_EQ(Time::TimeScale(), 0) << "the main menu over a frozen battlefield";
  EXPECT_FALSE(M().WinScreen->ActiveSelf());
  // M() now reads the manager of the freshly loaded scene, which starts undecided.
  EXPECT_FALSE(M().Decided());
}

}  // namespace
