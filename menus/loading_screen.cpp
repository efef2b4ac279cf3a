#include "menus/loading_screen.h"

#include <string>
#include <utility>

#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/application.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

LoadingScreen::LoadingScreen(engine::SceneObject* picture, engine::Camera* camera)
    : loadingScreen(picture), loadingCamera(camera) {}

void LoadingScreen::OnCreate() {
  if (instance && instance != this) {
    engine::Log::Error("Duplicate LoadingScreen", &Object());
    GetWorld().DestroyImmediate(&Object());
    return;
  }
  instance = this;
  GetWorld().KeepAcrossLoads(&Object());
  Show();
}

void LoadingScreen::OnStart() {
  engine::Application::SetRunInBackground(true);
  engine::Application::SetTargetFrameRate(kTargetFrameRate);
  engine::Application::SetVSyncCount(kVSyncCount);
  engine::Time::SetFixedDeltaTime(kFixedDeltaTime);
  engine::Time::SetMaximumDeltaTime(kMaximumDeltaTime);
  engine::Physics::SetSolverIterations(kSolverIterations, kSolverVelocityIterations);

  // A scene asked for before this first frame (a match started from the command line) is
  // already on its way: bringing up the main menu now would be ignored anyway.
  if (IsLoading()) return;
  const engine::Scene* active = GetWorld().Scenes().ActiveScene();
  if (!active || active->BuildIndex() != 0) {
    // Started in another scene, which runs by itself.
    Hide();
    return;
  }
  engine::Time::SetTimeScale(0);
  PermanentDataStorage::beginGameImmediately = false;
  EnterScene(GVar::GameScene);
}

void LoadingScreen::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void LoadingScreen::Show() {
  if (loadingScreen) loadingScreen->SetActive(true);
  if (loadingCamera) loadingCamera->SetEnabled(true);
}

void LoadingScreen::Hide() {
  if (loadingScreen) loadingScreen->SetActive(false);
  if (loadingCamera) loadingCamera->SetEnabled(false);
}

bool LoadingScreen::IsShown() const { return loadingScreen && loadingScreen->ActiveSelf(); }

bool LoadingScreen::IsLoading() const { return GetWorld().Routines().IsRunning(loadingHandle); }

float LoadingScreen::Progress() const { return IsLoading() && load_ ? load_->Progress() : 0.0f; }

bool LoadingScreen::RefusesSceneChange(std::string_view sceneName) {
  if (!instance || !instance->IsLoading()) return false;
  engine::Log::Info("LoadingScreen: '" + std::string(sceneName) + "' ignored while '" +
                    (instance->load_ ? instance->load_->SceneName() : std::string("?")) + "' is loading");
  return true;
}

bool LoadingScreen::GoTo(std::string_view sceneName) {
  if (instance) return instance->EnterScene(sceneName);
  engine::World* world = engine::World::Current();
  if (!world) return false;
  engine::Log::Info("No LoadingScreen: loading '" + std::string(GVar::InitScene) + "' instead of '" +
                    std::string(sceneName) + "'");
  world->Scenes().LoadScene(GVar::InitScene);
  return sceneName == GVar::InitScene;
}

bool LoadingScreen::EnterScene(std::string_view sceneName) {
  if (RefusesSceneChange(sceneName)) return false;
  engine::SceneManager& scenes = GetWorld().Scenes();
  if (!scenes.IsRegistered(sceneName)) {
    engine::Log::Error("LoadingScreen: there is no scene '" + std::string(sceneName) + "'; staying where we are",
                       &Object());
    return false;
  }
  Show();
  std::shared_ptr<engine::SceneLoad> load = scenes.LoadSceneAsync(sceneName);
  if (load) loadingHandle = StartRoutine(LoadRoutine(load));
  if (!loadingHandle || !IsLoading()) {
    // Our object is switched off: the scene still comes up, but nothing here would hide
    // the picture or set the clock, so leave the picture down now.
    engine::Log::Warning("LoadingScreen: switched off; '" + std::string(sceneName) + "' loads without it", &Object());
    Hide();
    return load != nullptr;
  }
  load_ = std::move(load);
  return true;
}

engine::Routine LoadingScreen::LoadRoutine(std::shared_ptr<engine::SceneLoad> load) {
  // 0.9 is where the build steps end; the scene replaces the old one only after that.
  while (load->Progress() <= 0.9f && !load->Failed()) co_await engine::WaitFrame{};
  // One more frame after the scene is up, so its objects have had their first frame
  // before the picture goes.
  for (bool done = false; !done && !load->Failed();) {
    done = load->IsDone();
    co_await engine::WaitFrame{};
  }
  Hide();
  if (load->Failed()) {
    // Another load replaced this one; whoever started it decides the clock.
    engine::Log::Warning("LoadingScreen: loading '" + load->SceneName() + "' was cancelled", &Object());
  } else {
    engine::Time::SetTimeScale(PermanentDataStorage::beginGameImmediately ? 1.0f : 0.0f);
  }
  load_.reset();
}
