#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "menus/match_start.h"
#include "menus/pause_menu.h"
#include "platform/core/log.h"
#include "platform/scene/input.h"
#include "platform/ui/button.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

// A tap on the centre of the named element of the pause menu, as a finger gives it.
void Tap(TestWorld& t, const char* path) {
  engine::SceneObject* target = PauseMenu::instance->Object().Find(path);
  ASSERT_NE(target, nullptr) << path;
  const engine::Vec3 at = target->Position();  // under a root canvas: the pivot's pixel
  engine::Input::TouchDown(1, {at.x, at.y});
  t.Step();
  engine::Input::TouchUp(1, {at.x, at.y});
  t.Step();
}

}  // namespace

class PauseMenuTest : public FlowTest {
 protected:
  void SetUp() override {
    ColdStart();
    ASSERT_TRUE(StartMatch({MatchStart::Kind::Singleplayer, -1}));
    StepUntilLoaded();
    ASSERT_NE(PauseMenu::instance, nullptr);
  }
};

TEST_F(PauseMenuTest, HiddenUntilShownAndTheMatchRunsBehindIt) {
  EXPECT_FALSE(PauseMenu::instance->IsShown());
  PauseMenu::instance->Show();
  t.Step();
  EXPECT_TRUE(PauseMenu::instance->IsShown());
  EXPECT_EQ(engine::Time::TimeScale(), 1);
}

TEST_F(PauseMenuTest, ContinueRunsTimeAtNormalSpeedAndHides) {
  PauseMenu::instance->Show();
  engine::Time::SetTimeScale(0.2f);  // the end-of-match slow motion, say
  t.Step();
  Tap(t, "Panel/Continue");
  EXPECT_FALSE(PauseMenu::instance->IsShown());
  EXPECT_EQ(engine::Time::TimeScale(), 1);
}

TEST_F(PauseMenuTest, MainMenuReloadsTheSceneForTheMenu) {
  PauseMenu* before = PauseMenu::instance;
  const engine::ObjectHandle beforeObject = before->Object().Handle();
  PauseMenu::instance->Show();
  t.Step();
  Tap(t, "Panel/MainMenu");
  ASSERT_TRUE(LoadingScreen::instance->IsLoading());
  EXPECT_FALSE(PermanentDataStorage::beginGameImmediately);
  StepUntilLoaded();
  EXPECT_EQ(ActiveScene(), GVar::GameScene);
  EXPECT_EQ(engine::Time::TimeScale(), 0) << "the main menu stands over a frozen battlefield";
  EXPECT_EQ(World().Resolve(beforeObject), nullptr) << "a fresh scene";
  ASSERT_NE(PauseMenu::instance, nullptr);
  EXPECT_FALSE(PauseMenu::instance->IsShown());
}

TEST_F(PauseMenuTest, ASecondPauseMenuRemovesItself) {
  PauseMenu* first = PauseMenu::instance;
  engine::SceneObject* other = World().CreateObject("Another PauseMenu");
  const engine::ObjectHandle handle = other->Handle();
  other->AddBehaviour<PauseMenu>();
  EXPECT_EQ(PauseMenu::instance, first);
  t.Step();
  EXPECT_EQ(World().Resolve(handle), nullptr);
  EXPECT_EQ(PauseMenu::instance, first);
}

// Started in "GameScene" directly there is no loading screen. The way back to the menu then
// loads "InitScene", whose loading screen brings the main menu up; a match asked for from
// there does not start (the main menu's restart does the same).
class NoLoadingScreenTest : public FlowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.LoadScene(GVar::GameScene));
    t.Step();
    ASSERT_EQ(LoadingScreen::instance, nullptr);
    ASSERT_NE(PauseMenu::instance, nullptr);
  }
  void ExpectMainMenuAfterColdStart() {
    t.Step();  // "InitScene" is up (at once between frames) and its loading screen has had its first frame
    ASSERT_NE(LoadingScreen::instance, nullptr);
    StepUntilLoaded();
    EXPECT_EQ(ActiveScene(), GVar::GameScene);
    EXPECT_FALSE(PermanentDataStorage::beginGameImmediately);
    EXPECT_EQ(engine::Time::TimeScale(), 0);
  }
};

TEST_F(NoLoadingScreenTest, BackToMainMenuGoesThroughTheColdStart) {
  LogCapture log;
  PauseMenu::instance->BackToMainMenu();
  EXPECT_TRUE(log.Has(LogLevel::Info, "No LoadingScreen: loading 'InitScene' instead of 'GameScene'"));
  ExpectMainMenuAfterColdStart();
}

TEST_F(NoLoadingScreenTest, AMatchStartEndsInTheMainMenu) {
  EXPECT_FALSE(StartMatch({MatchStart::Kind::Multiplayer, -1}));
  ExpectMainMenuAfterColdStart();
}
