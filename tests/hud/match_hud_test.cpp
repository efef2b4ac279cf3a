// The match HUD in "GameScene": the clock, the castle bars and names, the aim read-outs, the
// menu and restart buttons, the end-of-match hiding and each side's mana bar.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hud/mana_bar.h"
#include "hud/match_hud.h"
#include "match/morale_manager.h"
#include "menus/loading_screen.h"
#include "menus/match_start.h"
#include "menus/pause_menu.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/ui/ui.h"
#include "tests/hud/hud_world.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// A vector pointing `deg` degrees counter-clockwise from the positive x axis: Degrees(210) is
// about (-0.866, -0.5), so left and down.
Vec2 Degrees(float deg, float length = 1) { return {std::cos(deg * kPi / 180) * length, std::sin(deg * kPi / 180) * length}; }

// The bar image and the name label share one parent, and the label is found as that parent's
// second child. Reordering those children in the scene breaks this lookup, and nothing here guards
// against a null on the way.
Text* NameLabel(int side) {
  return MatchHud::instance->playerHealthBars[side]->Object().Parent()->GetChild(1)->GetBehaviour<Text>();
}

class MatchHudTest : public HudWorld {};

// Frames of 1/8 s add up exactly, so the clock's edges are hit on the dot.
TEST_F(MatchHudTest, ClockShowsMinutesAndTwoDigitSeconds) {
  Load();
  constexpr float kFrame = 0.125f;
  world_->Step(7, kFrame);
  EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "0:00") << "the scene's text stays for the first second";
  world_->Step(1, kFrame);
  EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "0:01");
  // With the 8 frames before, this makes 479 frames of 0.125 s, or 59.875 s. The next frame lands
  // exactly on 60, where the text has to carry into the minutes instead of showing 0:60.
  world_->Step(471, kFrame);  // 59.875 s
  EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "0:59");
  world_->Step(1, kFrame);
  EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "1:00");
  // Jumps ahead instead of stepping ten minutes. One more frame gives 605 s, which is 10 minutes
  // and 5 seconds, so the seconds need their leading zero.
  MatchHud::instance->matchTime = 604.875f;
  world_->Step(1, kFrame);
  EXPECT_EQ(MatchHud::instance->matchTimerText->GetText(), "10:05");
  // Frozen time stops the clock.
  Time::SetTimeScale(0);
  // A clock running on unscaled time would gain 2.5 s here and end at 607.5.
  world_->Step(20, kFrame);
  Time::SetTimeScale(1);
  EXPECT_FLOAT_EQ(MatchHud::instance->matchTime, 605);
}

TEST_F(MatchHudTest, CastleDamageFillsTheBarUntilTheCastleFallsAndHidesIt) {
  Start();
  Image* bar = MatchHud::instance->playerHealthBars[1];
  SceneObject* whole = bar->Object().Parent();
  EXPECT_EQ(bar->GetColor(), GameManager::instance->playerColors[1]);
  Side(1).TakeDamage(150);
  // A quarter is left after 150 damage, so the castle starts with 200 health: 50 / 200 = 0.25.
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.25f);
  Side(1).TakeDamage(44);  // 3 % left: still a sliver of 4 %
  // 194 of 200 is gone, and 6 / 200 would be 0.03. The fill is held at 0.04 while the castle still
  // stands.
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.04f);
  EXPECT_TRUE(whole->ActiveSelf());
  // A direct call below zero hides a bar as well; a bad side changes nothing.
  SceneObject* other = MatchHud::instance->playerHealthBars[0]->Object().Parent();
  MatchHud::instance->UpdatePlayerHealthBar(0, -0.5f);
  EXPECT_FALSE(other->ActiveSelf());
  // Shown again by hand, so that the two checks that follow start from a visible bar. Without
  // this, the last expectation would pass merely because of the hiding above.
  other->SetActive(true);
  // There are two sides, so 7 lies outside the bar array and has to be turned away before it is
  // used as an index.
  MatchHud::instance->UpdatePlayerHealthBar(7, 0.5f);
  EXPECT_TRUE(other->ActiveSelf());
  // 150 + 44 + 6 = 200, the whole of the castle's health.
  Side(1).TakeDamage(6);  // exactly 0
  EXPECT_FALSE(whole->ActiveSelf()) << "the bar and the name go with the castle";
  // With no army in the field the fall costs side 1 its morale: the match is decided and
  // both sides' bars go with their controls.
  ASSERT_TRUE(MoraleManager::instance && MoraleManager::instance->Decided());
  EXPECT_FALSE(other->ActiveSelf());
}

TEST_F(MatchHudTest, NamesAreTheProfilesWhenValidOtherwiseAFreshPlayerId) {
  Start();
  EXPECT_EQ(NameLabel(0)->GetColor(), GameManager::instance->playerColors[0]);
  EXPECT_EQ(NameLabel(1)->GetColor(), GameManager::instance->playerColors[1]);
  Side(0).profile.playerName = "Brunhild";
  // Eight letters and five digits have the same shape as a generated id, so the length and prefix
  // checks below would also pass on this rejected name. Telling the two apart rests on the
  // EXPECT_NE.
  Side(1).profile.playerName = "PlayerID12345";  // 13 characters: not a valid name
  MatchHud::instance->SetPlayerNames();
  EXPECT_EQ(NameLabel(0)->GetText(), "Brunhild");
  const std::string shown = NameLabel(1)->GetText();
  EXPECT_NE(shown, "PlayerID12345");
  EXPECT_EQ(shown.size(), 13u);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(shown.rfind("PlayerID", 0), 0u);
  // The profile's name is optional, and a missing one takes the same fallback as an invalid one.
  Side(0).profile.playerName.reset();
  MatchHud::instance->SetPlayerNames();
  EXPECT_EQ(NameLabel(0)->GetText().rfind("PlayerID", 0), 0u);
}

struct AimCase {
  const char* name;
  int side;
  // The drag as seen from the marker, of length 1. The test multiplies it by 200, so the power
  // line must come out 200 wide.
  Vec2 direction;
  // Full power is 11, and the percentage is cut off, not rounded: 8 / 11 is 72.7 %, shown as 72%.
  float velocity;
  const char* power;
  // The elevation of the shot, which flies opposite to the drag. Pulling back and down reads as
  // positive for both sides, although their drags point to opposite halves of the screen.
  const char* angle;
  // Counted from the side's own straight-back direction, which is 180 degrees for side 0 and 0 for
  // side 1. A drag at 210 degrees therefore turns side 0's line by 30, while one at -30 turns side
  // 1's by -30. For side 1 the sign is the reverse of the angle shown.
  float lineTurn;  // the power line's turn about the axis out of the screen
};

class AimReadOut : public HudWorld, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimReadOut, ShowsPowerAngleAndTurnsTheLineAlongTheDrag) {
  const AimCase c = GetParam();
  Start();
  MatchHud& hud = *MatchHud::instance;
  EXPECT_FALSE(hud.aimStartImages[c.side]->Object().ActiveSelf()) << "hidden until a drag";
  hud.SetAimVisuals(c.side, {400, 300}, c.direction * 200, c.velocity);
  EXPECT_TRUE(hud.aimStartImages[c.side]->Object().ActiveSelf());
  EXPECT_FALSE(hud.aimStartImages[1 - c.side]->Object().ActiveSelf());
  EXPECT_NEAR(hud.aimStartImages[c.side]->AnchoredPosition().x, 400, 1e-3f);
  EXPECT_NEAR(hud.aimStartImages[c.side]->AnchoredPosition().y, 300, 1e-3f);
  // Power follows the velocity and not the length of the drag: each case drags 200, yet the texts
  // range from 27% to 100%.
  EXPECT_EQ(hud.powerTexts[c.side]->GetText(), c.power);
  EXPECT_EQ(hud.angleTexts[c.side]->GetText(), c.angle);
  EXPECT_NEAR(hud.aimPowerLine[c.side]->SizeDelta().x, 200, 1e-2f);
  // Compares where the x axis ends up instead of the rotations themselves, because a quaternion
  // and its negative describe the same turn.
  const Vec3 turn = hud.aimPowerLine[c.side]->LocalRotation() * Vec3{1, 0, 0};
  const Vec3 expected = Quat::Euler({0, 0, c.lineTurn}) * Vec3{1, 0, 0};
  EXPECT_NEAR(turn.x, expected.x, 1e-3f);
  EXPECT_NEAR(turn.y, expected.y, 1e-3f);
  hud.DisableAimVisuals(c.side);
  EXPECT_FALSE(hud.aimStartImages[c.side]->Object().ActiveSelf());
}

// The last argument makes each case's name part of the test's name, so the names must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Drags, AimReadOut,
    ::testing::Values(AimCase{"StraightBackAtFullPower", 0, {-1, 0}, 11, "100%", "0°", 0},
                      AimCase{"BackAndDownAtHalfPower", 0, Degrees(210), 5.5f, "50%", "30°", 30},
                      AimCase{"BackAndUpAtLeastPower", 0, Degrees(150), 3, "27%", "-30°", -30},
                      AimCase{"SideOneStraightBack", 1, {1, 0}, 8, "72%", "0°", 0},
                      AimCase{"SideOneBackAndDown", 1, Degrees(-30), 11, "100%", "30°", -30},
                      AimCase{"SideOneBackAndUp", 1, Degrees(45), 6, "54%", "-45°", 45}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchHudTest, TheCastlesFallHidesItsAimReadOuts) {
  Start();
  // The marker starts out hidden, so it has to be switched on first or the check after the fall
  // would prove nothing.
  MatchHud::instance->SetAimVisuals(0, {0, 0}, {-1, 0}, 5);
  Side(0).TakeDamage(Side(0).maxHealth);
  EXPECT_FALSE(MatchHud::instance->aimStartImages[0]->Object().ActiveSelf());
}

TEST_F(MatchHudTest, TheMenuButtonOpensThePauseMenu) {
  Start();
  ASSERT_NE(PauseMenu::instance, nullptr);
  EXPECT_FALSE(PauseMenu::instance->IsShown());
  // A tap on the button, as a finger gives it.
  const Vec2 at = MatchHud::instance->menuButton->Object().GetBehaviour<RectTransform>()->ScreenRect().Center();
  // Press and release are stepped separately, so the interface meets them in different frames,
  // both at the button's centre.
  Input::TouchDown(0, at);
  world_->Step();
  Input::TouchUp(0, at);
  world_->Step(2);
  EXPECT_TRUE(PauseMenu::instance->IsShown());
}

TEST_F(MatchHudTest, ALostMatchHidesTheClockAndMenuButButKeepsRestart) {
  Start();
  MatchHud::instance->DisableMatchHud();
  EXPECT_FALSE(MatchHud::instance->matchTimerText->Object().ActiveSelf());
  EXPECT_FALSE(MatchHud::instance->menuButton->Object().ActiveSelf());
  EXPECT_TRUE(MatchHud::instance->restartButton->Object().ActiveSelf());
}

TEST_F(MatchHudTest, TheMainMenuSceneKeepsTheHudOutOfSight) {
  // Has to be set before Start, since the scene reads it while starting up. The HUD object still
  // exists afterwards; what is switched off is its Canvas.
  PermanentDataStorage::beginGameImmediately = false;
  Start();
  EXPECT_FALSE(MatchHud::instance->Object().GetBehaviour<Canvas>()->Enabled());
}

// Through the loading screen, as the game runs: the restart reloads a match of the same mode.
TEST_F(MatchHudTest, RestartReloadsAMatchOfTheSameMode) {
  // Replaces whatever world the fixture holds with one that begins at the init scene, because the
  // restart goes through the LoadingScreen instance.
  world_.emplace();
  ASSERT_TRUE(world_->LoadScene(GVar::InitScene));
  world_->Step();
  // Loading is spread over frames. The limit of 200 lets a load that never finishes fail in the
  // checks that follow instead of hanging the test.
  const auto loadAll = [&] {
    for (int i = 0; i < 200 && LoadingScreen::instance->IsLoading(); ++i) world_->Step();
  };
  loadAll();
  ASSERT_TRUE(StartMatch(MatchStart{MatchStart::Kind::Singleplayer, -1}));
  loadAll();
  ASSERT_NE(MatchHud::instance, nullptr);
  // Kept for comparing addresses. It must not be dereferenced after the restart, when the scene it
  // belonged to has been replaced.
  const MatchHud* before = MatchHud::instance;
  // Cleared so that the Singleplayer found after the restart can only have been written by the
  // restart itself.
  PermanentDataStorage::overrideGameMode = GameManagerGameMode::Unset;
  Time::SetTimeScale(0.2f);  // the end-of-match slow motion
  MatchHud::instance->I_RestartGame();
  EXPECT_EQ(PermanentDataStorage::overrideGameMode, GameManagerGameMode::Singleplayer);
  EXPECT_TRUE(LoadingScreen::instance->IsLoading());
  loadAll();
  world_->Step();
  ASSERT_NE(MatchHud::instance, nullptr);
  EXPECT_NE(MatchHud::instance, before);
  EXPECT_EQ(GameManager::instance->gameMode, GameManagerGameMode::Singleplayer);
  EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
  EXPECT_TRUE(MatchHud::instance->Object().GetBehaviour<Canvas>()->Enabled());
}

TEST_F(MatchHudTest, ManaBarsAreHiddenWhenCardsCostNoMana) {
  Start();
  for (int side = 0; side < 2; ++side) EXPECT_FALSE(Side(side).manaBar->Object().ActiveSelf());
}

TEST_F(MatchHudTest, ManaBarFollowsRechargeMana) {
  // Has to be set before Start: the bars come up hidden when it is off, as the test above shows.
  GVar::cardsRequireMana = true;
  Start();
  Player& p = Side(0);
  ManaBar& bar = *p.manaBar;
  EXPECT_TRUE(bar.Object().ActiveSelf());
  // Two members share this name: the player's is the amount of mana, the bar's is the image whose
  // fill shows it.
  p.rawMana = 0;
  p.RechargeMana(7.8f);
  // The bar is full at 10, so 7.8 fills 0.78 of it. The text drops the fraction and does not round
  // up to 8.
  EXPECT_NEAR(bar.rawMana->FillAmount(), 0.78f, 1e-5f);
  EXPECT_EQ(bar.amountText->GetText(), "7");
  // 7.8 + 5 would be 12.8; the amount stops at 10.
  p.RechargeMana(5);  // capped
  EXPECT_FLOAT_EQ(bar.rawMana->FillAmount(), 1);
  EXPECT_EQ(bar.amountText->GetText(), "10");
  p.rawMana = 2;
  // 2 - 3 = -1 stays in the amount and in the text, while the image's fill stops at 0.
  p.RechargeMana(-3);  // no lower bound
  EXPECT_EQ(bar.amountText->GetText(), "-1");
  EXPECT_FLOAT_EQ(bar.rawMana->FillAmount(), 0);
  EXPECT_EQ(Side(1).manaBar->amountText->GetText(), "0") << "the other side's bar is its own";
}

}  // namespace
