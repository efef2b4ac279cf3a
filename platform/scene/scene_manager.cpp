/*
 * Replaces the active scene by running a registered list of build steps, in one of two ways. An
 * immediate load destroys the old objects and runs all steps in one call, at once when the world
 * is idle, otherwise when RunPendingImmediateLoad is next called. A background load builds into a
 * dormant staging scene, one step for each AdvanceBackgroundLoad call, then swaps it in. There is
 * at most one background load, and an immediate load cancels it.
 */
#include "platform/scene/scene_manager.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace engine {

SceneManager::SceneManager(World& world) : world_(world) {
  active_ = std::make_unique<Scene>();
  active_->name_ = "Untitled";
  kept_ = std::make_unique<Scene>();
  kept_->name_ = "KeptAcrossLoads";
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, std::vector<SceneBuildStep> steps, int buildIndex) {
  // A negative index becomes the count of scenes so far: the third new scene gets 2.
  if (buildIndex < 0) buildIndex = static_cast<int>(definitions_.size());
  for (auto& d : definitions_)
    if (d.name == name) {
      d.buildIndex = buildIndex;
      d.steps = std::move(steps);
      return;
    }
  definitions_.push_back({std::move(name), buildIndex, std::move(steps)});
}

bool SceneManager::IsRegistered(std::string_view name) const { return FindDefinition(name) != nullptr; }

const SceneManager::Definition* SceneManager::FindDefinition(std::string_view name) const {
  for (const auto& d : definitions_)
    if (d.name == name) return &d;
  return nullptr;
}

// The staging scene is chosen only while a step runs; what the game creates between steps still
// belongs to the active scene.
Scene* SceneManager::CreationScene() const { return staging_ && building_ ? staging_.get() : active_.get(); }

bool SceneManager::LoadScene(std::string_view name) {
  if (!FindDefinition(name)) {
    Log::Error("Scene '" + std::string(name) + "' is not registered; nothing loaded");
    return false;
  }
  // A second call before the load runs overwrites the name, so the last request wins.
  pendingImmediate_ = std::string(name);
  if (world_.Phase() == FramePhase::Idle) RunPendingImmediateLoad();
  return true;
}

std::shared_ptr<SceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
  if (!FindDefinition(name)) {
    Log::Error("Scene '" + std::string(name) + "' is not registered; nothing loaded");
    return nullptr;
  }
  CancelBackgroundLoad();
  staging_ = std::make_unique<Scene>();
  staging_->dormant_ = true;
  load_ = std::make_shared<SceneLoad>();
  load_->sceneName_ = std::string(name);
  return load_;
}

void SceneManager::CancelBackgroundLoad() {
  if (!load_) return;
  // The caller may still hold this SceneLoad, so the outcome is written before the reference is
  // dropped.
  load_->cancelled_ = true;
  load_->failed_ = !load_->done_;
  load_.reset();
  DestroyStaged();
}

void SceneManager::DestroyStaged() {
  if (!staging_) return;
  Scene* staged = staging_.get();
  for (SceneObject* root : world_.RootObjects())
    if (root->GetScene() == staged) world_.FreeObject(root);
  staging_.reset();
}

// A step that throws is logged and counts as run; the load goes on with the next step.
void SceneManager::RunStep(const Definition& def, size_t step) {
  try {
    def.steps[step](world_);
  } catch (const std::exception& e) {
    Log::Error("Building scene '" + def.name + "' failed: " + e.what());
  } catch (...) {
    Log::Error("Building scene '" + def.name + "' failed with an unknown exception");
  }
}

void SceneManager::AdvanceBackgroundLoad() {
  if (!load_) return;
  const Definition* def = FindDefinition(load_->sceneName_);
  if (!def) {
    load_->failed_ = true;
    load_->done_ = true;
    load_.reset();
    DestroyStaged();
    return;
  }
  size_t steps = def->steps.size();
  if (load_->nextStep_ < steps) {
    // One build step per frame; the staged objects stay dormant until activation.
    building_ = true;
    {
      HookHold hold(world_);
      RunStep(*def, load_->nextStep_);
    }
    building_ = false;
    ++load_->nextStep_;
    // Three steps report 0.3, 0.6 and 0.9; with no steps the first call goes straight to
    // activation.
    load_->progress_ = 0.9f * static_cast<float>(load_->nextStep_) / static_cast<float>(steps);
    return;
  }
  // Every step has run (progress 0.9 was seen for a frame): the new scene replaces the old.
  std::shared_ptr<SceneLoad> load = load_;
  load_.reset();
  world_.DestroyAllObjects(true, staging_.get());
  active_ = std::move(staging_);
  ++activations_;
  active_->name_ = def->name;
  active_->buildIndex_ = def->buildIndex;
  active_->dormant_ = false;
  world_.WakeHeldObjects();
  // Reported last, so done is set only after the scene is active and its held objects were woken.
  load->progress_ = 1.0f;
  load->done_ = true;
}

void SceneManager::RunPendingImmediateLoad() {
  if (pendingImmediate_.empty()) return;
  // Taken and cleared before the work, so a LoadScene made by a build step is not wiped by this
  // load.
  std::string name = std::move(pendingImmediate_);
  pendingImmediate_.clear();
  const Definition* def = FindDefinition(name);
  if (!def) return;
  CancelBackgroundLoad();
  world_.DestroyAllObjects(true);
  active_ = std::make_unique<Scene>();
  ++activations_;
  active_->name_ = def->name;
  active_->buildIndex_ = def->buildIndex;
  // Held across all the steps, as a background load holds them until activation: creation
  // hooks see the finished scene either way.
  HookHold hold(world_);
  for (size_t i = 0; i < def->steps.size(); ++i) RunStep(*def, i);
}

}  // namespace engine
