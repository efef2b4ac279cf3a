#include <gtest/gtest.h>

#include <vector>

#include "flow_fixture.h"
#include "menus/pause_menu.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/image.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

// A scene of `steps` build steps, each leaving one marker object, so a test can tell which
// scene came up and watch the progress go step by step.
void RegisterMarkerScene(engine::World& world, const std::string& name, int steps) {
  std::vector<engine::SceneBuildStep> build;
  for (int i = 0; i < steps; ++i) build.push_back([name](engine::World& w) { w.CreateObject(name + " marker"); });
  world.Scenes().Register(name, std::move(build), 100);
}

}  // namespace

TEST_F(FlowTest, ColdStartShowsThePictureThenTheMainMenuWithTimeFrozen) {
  ASSERT_TRUE(t.LoadScene(GVar::InitScene));
  LoadingScreen* screen = LoadingScreen::instance;
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->IsShown());
  EXPECT_TRUE(screen->loadingCamera->Enabled());
  PermanentDataStorage::beginGameImmediately = true;  // left over from nowhere: the cold start clears it

  t.Step();
  EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
  EXPECT_EQ(engine::Application::VSyncCount(), 1);
  EXPECT_TRUE(engine::Application::RunInBackground());
  EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.01333f);
  EXPECT_FLOAT_EQ(engine::Time::MaximumDeltaTime(), 0.15f);
  EXPECT_EQ(t.Physics().SolverIterations(), 12);
  EXPECT_EQ(t.Physics().SolverVelocityIterations(), 12);
  EXPECT_FALSE(PermanentDataStorage::beginGameImmediately);
  EXPECT_TRUE(screen->IsLoading());

  while (screen->IsLoading()) {
    ASSERT_TRUE(screen->IsShown());
    ASSERT_EQ(engine::Time::TimeScale(), 0);
    t.Step();
  }
  EXPECT_EQ(ActiveScene(), GVar::GameScene);
  EXPECT_EQ(LoadingScreen::instance, screen) << "the loading screen survives the load";
  EXPECT_FALSE(screen->IsShown());
  EXPECT_FALSE(screen->loadingCamera->Enabled());
  EXPECT_EQ(engine::Time::TimeScale(), 0);
  ASSERT_NE(PauseMenu::instance, nullptr);
  EXPECT_FALSE(PauseMenu::instance->IsShown());
}

TEST_F(FlowTest, TheLoadingCameraDrawsOnlyWhileThePictureIsUp) {
  ASSERT_TRUE(t.LoadScene(GVar::InitScene));
  engine::Renderer& renderer = t.GetRuntime().GetRenderer();
  const int shown = renderer.CameraCount();
  LoadingScreen::instance->Hide();
  EXPECT_EQ(renderer.CameraCount(), shown - 1);
  LoadingScreen::instance->Show();
  EXPECT_EQ(renderer.CameraCount(), shown);
  EXPECT_GT(LoadingScreen::instance->loadingCamera->Depth(), 100) << "above every camera of the game";
}

TEST_F(FlowTest, ProgressExactlyNineTenthsStillWaits) {
  ColdStart();
  RegisterMarkerScene(World(), "ThreeSteps", 3);
  LoadingScreen* screen = LoadingScreen::instance;
  ASSERT_TRUE(screen->EnterScene("ThreeSteps"));
  engine::Image* fill =
      screen->Object().Find("LoadingPicture/ProgressBar/Fill")->GetBehaviour<engine::Image>();

  // Each frame: the load's progress, then whether the picture is still up.
  const std::vector<float> progress = {0.3f, 0.6f, 0.9f, 1.0f};
  for (float expected : progress) {
    t.Step();
    EXPECT_FLOAT_EQ(screen->Progress(), expected);
    EXPECT_FLOAT_EQ(fill->FillAmount(), expected) << "the bar follows the load";
    EXPECT_TRUE(screen->IsShown()) << "at progress " << expected;
    EXPECT_EQ(ActiveScene(), expected < 1 ? GVar::GameScene : std::string_view("ThreeSteps"));
  }
  // The scene came up in the last frame; the picture goes one frame later.
  t.Step();
  EXPECT_FALSE(screen->IsShown());
  EXPECT_FALSE(screen->IsLoading());
  EXPECT_NE(World().FindObject("ThreeSteps marker"), nullptr);
}

// A resting finger repeats its request every frame: a second EnterScene must not restart the
// load, so the first request is the one that comes up.
TEST_F(FlowTest, EnterSceneWhileALoadRunsIsIgnored) {
  ColdStart();
  RegisterMarkerScene(World(), "First", 2);
  RegisterMarkerScene(World(), "Second", 1);
  LogCapture log;
  LoadingScreen* screen = LoadingScreen::instance;
  ASSERT_TRUE(screen->EnterScene("First"));
  EXPECT_FALSE(screen->EnterScene("Second"));
  t.Step();
  EXPECT_FALSE(screen->EnterScene("Second"));
  EXPECT_TRUE(log.Has(LogLevel::Info, "LoadingScreen: 'Second' ignored while 'First' is loading"));

  StepUntilLoaded();
  EXPECT_EQ(ActiveScene(), "First");
  EXPECT_EQ(World().FindObject("Second marker"), nullptr);

  ASSERT_TRUE(screen->EnterScene("Second")) << "once the load is over the next one is taken";
  StepUntilLoaded();
  EXPECT_EQ(ActiveScene(), "Second");
}

TEST_F(FlowTest, AnUnknownSceneChangesNothing) {
  ColdStart();
  engine::Time::SetTimeScale(1);
  LogCapture log;
  EXPECT_FALSE(LoadingScreen::instance->EnterScene("NoSuchScene"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "LoadingScreen: there is no scene 'NoSuchScene'; staying where we are"));
  EXPECT_FALSE(LoadingScreen::instance->IsShown());
  EXPECT_FALSE(LoadingScreen::instance->IsLoading());
  t.Step(3);
  EXPECT_EQ(ActiveScene(), GVar::GameScene);
  EXPECT_EQ(engine::Time::TimeScale(), 1);
}

// A load that something else replaces (an immediate load of another scene) must not leave
// the picture up forever.
TEST_F(FlowTest, ACancelledLoadTakesThePictureDown) {
  ColdStart();
  RegisterMarkerScene(World(), "Slow", 3);
  RegisterMarkerScene(World(), "Other", 1);
  ASSERT_TRUE(LoadingScreen::instance->EnterScene("Slow"));
  t.Step();
  LogCapture log;
  ASSERT_TRUE(World().Scenes().LoadScene("Other"));
  t.Step(2);
  EXPECT_FALSE(LoadingScreen::instance->IsShown());
  EXPECT_FALSE(LoadingScreen::instance->IsLoading());
  EXPECT_EQ(ActiveScene(), "Other");
  EXPECT_TRUE(log.Has(LogLevel::Warning, "LoadingScreen: loading 'Slow' was cancelled"));
}

TEST_F(FlowTest, ASecondLoadingScreenRemovesItselfAtOnce) {
  ColdStart();
  LoadingScreen* first = LoadingScreen::instance;
  LogCapture log;
  engine::SceneObject* other = World().CreateObject("Another LoadingScreen");
  engine::ObjectHandle handle = other->Handle();
  other->AddBehaviour<LoadingScreen>(nullptr, nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Duplicate LoadingScreen"));
  EXPECT_EQ(LoadingScreen::instance, first);
  EXPECT_FALSE(other->ActiveSelf());
  t.Step();
  EXPECT_EQ(World().Resolve(handle), nullptr);
  EXPECT_EQ(LoadingScreen::instance, first);
  EXPECT_FALSE(first->IsLoading()) << "the duplicate never had a first frame";
}

// The game started in another scene with a loading screen of its own: the screen goes away
// and that scene runs by itself, clock untouched.
TEST_F(FlowTest, ALoadingScreenOutsideTheFirstSceneJustHides) {
  World().Scenes().Register(
      "Elsewhere",
      [](engine::World& w) {
        engine::SceneObject* root = w.CreateObject("LoadingScreen");
        engine::SceneObject* picture = w.CreateObject("Picture", root);
        root->AddBehaviour<LoadingScreen>(picture, nullptr);
      },
      50);
  ASSERT_TRUE(t.LoadScene("Elsewhere"));
  ASSERT_NE(LoadingScreen::instance, nullptr);
  EXPECT_TRUE(LoadingScreen::instance->IsShown());
  t.Step(3);
  EXPECT_FALSE(LoadingScreen::instance->IsShown());
  EXPECT_FALSE(LoadingScreen::instance->IsLoading());
  EXPECT_EQ(ActiveScene(), "Elsewhere");
  EXPECT_EQ(engine::Time::TimeScale(), 1);
}
