// Scenes registered by name with a build index; loaded at once (at the end of the frame)
// or in the background, one build step per frame, with a progress value.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

class Scene {
 public:
  const std::string& Name() const { return name_; }
  int BuildIndex() const { return buildIndex_; }
  // A scene being built in the background: its objects get no hooks until it activates.
  bool Dormant() const { return dormant_; }

 private:
  friend class SceneManager;
  std::string name_;
  int buildIndex_ = -1;
  bool dormant_ = false;
};

// The progress of a background load: 0 to 0.9 while the build steps run, 1 once the new
// scene has replaced the old one.
class SceneLoad {
 public:
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool Failed() const { return failed_; }
  const std::string& SceneName() const { return sceneName_; }

 private:
  friend class SceneManager;
  std::string sceneName_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  size_t nextStep_ = 0;
  bool cancelled_ = false;
};

using SceneBuildStep = std::function<void(World&)>;

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();

  // A scene is a list of build steps that make its objects; a single step is common.
  // The build index is the registration order unless given.
  void Register(std::string name, std::vector<SceneBuildStep> steps, int buildIndex = -1);
  void Register(std::string name, SceneBuildStep step, int buildIndex = -1) {
    Register(std::move(name), std::vector<SceneBuildStep>{std::move(step)}, buildIndex);
  }
  bool IsRegistered(std::string_view name) const;

  // Replaces the active scene. Outside a frame at once, inside a frame at its end.
  // An unknown name logs an error and changes nothing; returns false then.
  bool LoadScene(std::string_view name);
  // Starts a background load (cancelling one in progress); nullptr for an unknown name.
  std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);

  Scene* ActiveScene() const { return active_.get(); }
  // Grows by one whenever a loaded scene becomes the active one: caches of what the old scene
  // used (render batches of its meshes) compare it to know when to start afresh.
  uint64_t ActivationCount() const { return activations_; }
  // The scene the kept objects belong to.
  Scene* KeptScene() const { return kept_.get(); }
  // Scene objects are created into this scene (the one being built, or the active one).
  Scene* CreationScene() const;

  // Called by the world. A frame's scenes phase has something to do only while a background
  // load is under way; without one the world neither calls in nor reads the clock for it.
  bool HasBackgroundLoad() const { return load_ != nullptr; }
  void AdvanceBackgroundLoad();
  // The destroy phase's second half: a LoadScene asked for during the frame.
  bool HasPendingImmediateLoad() const { return !pendingImmediate_.empty(); }
  void RunPendingImmediateLoad();

 private:
  struct Definition {
    std::string name;
    int buildIndex;
    std::vector<SceneBuildStep> steps;
  };
  const Definition* FindDefinition(std::string_view name) const;
  void RunStep(const Definition& def, size_t step);
  void CancelBackgroundLoad();
  void DestroyStaged();

  World& world_;
  std::vector<Definition> definitions_;
  uint64_t activations_ = 0;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> kept_;
  std::unique_ptr<Scene> staging_;  // the scene a background load builds
  std::shared_ptr<SceneLoad> load_;
  std::string pendingImmediate_;
  bool building_ = false;  // a background build step is running
};

}  // namespace engine
