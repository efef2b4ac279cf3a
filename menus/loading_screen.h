// The one object that survives every scene load. On a cold start it applies the run-time
// settings and brings up the match scene; afterwards every change of scene goes through
// EnterScene, which covers the screen with the loading picture while the scene loads.
#pragma once

#include <memory>
#include <string_view>

#include "platform/scene/behaviour.h"

namespace engine {
class Camera;
class SceneLoad;
class SceneObject;
}  // namespace engine

class LoadingScreen : public engine::Behaviour {
 public:
  static inline LoadingScreen* instance = nullptr;

  // What the first frame sets for the whole run.
  static constexpr int kTargetFrameRate = 60;
  static constexpr int kVSyncCount = 1;
  static constexpr float kFixedDeltaTime = 0.01333f;
  static constexpr float kMaximumDeltaTime = 0.15f;
  static constexpr int kSolverIterations = 12;
  static constexpr int kSolverVelocityIterations = 12;

  // The picture is usually a child of this object, so it is kept across loads with it.
  LoadingScreen(engine::SceneObject* loadingScreen, engine::Camera* loadingCamera);

  engine::SceneObject* loadingScreen = nullptr;
  engine::Camera* loadingCamera = nullptr;
  engine::RoutineHandle loadingHandle;

  // Loads the scene in the background behind the loading picture; when it is up, the time
  // scale follows beginGameImmediately. Ignored (an information line) while another load
  // runs, so a caller that repeats its request every frame cannot restart the load; a name
  // that is not a scene is an error line and changes nothing. True when a load started.
  bool EnterScene(std::string_view sceneName);
  void Show();
  void Hide();
  bool IsShown() const;
  bool IsLoading() const;
  // Of the running load (0 to 0.9 while it builds, 1 when the scene is up); 0 when idle.
  float Progress() const;

  // True, with an information line, while the loading screen is busy with a load: a caller
  // then leaves alone what it would have set for the next scene.
  static bool RefusesSceneChange(std::string_view sceneName);
  // EnterScene through the instance; without one (the game was started in another scene)
  // "InitScene" is loaded instead, whose loading screen then brings up the main menu.
  // True when a load of `sceneName` started.
  static bool GoTo(std::string_view sceneName);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Routine LoadRoutine(std::shared_ptr<engine::SceneLoad> load);

  std::shared_ptr<engine::SceneLoad> load_;
};
