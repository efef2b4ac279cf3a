// Plays named states of an AnimatorController on layers. Play(state, layer, t) jumps the
// layer to `state` at normalised time t; the animator then advances with scaled frame time
// in its per-frame update (after game code), or at once with Update(0) — the immediate
// update that applies a just-played pose in the same frame. Looping states wrap; one-shot
// states stop at normalised time 1 and hold their last pose. Higher layers override the
// parts they pose.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/animation_clip.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_object.h"

namespace engine {

class Animator : public Behaviour {
 public:
  static constexpr int kExecutionOrder = 900;  // after game code, before trails follow
  // Play without a time: keep the current time if the layer already plays the state, else start at 0.
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller) : controller_(std::move(controller)) {}

  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }

  // layer -1 means layer 0. An unknown state or a negative layer is ignored with a warning.
  void Play(std::string_view state, int layer = -1, float normalizedTime = kKeepTime);
  // Advances every layer by `seconds` (times Speed()) and applies the pose.
  void Update(float seconds);

  struct StateInfo {
    std::string name;         // empty when the layer plays nothing
    float normalizedTime = 0; // loops count up past 1 (1.5 = half way through the second loop)
    float length = 0;         // seconds
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
  };
  StateInfo GetCurrentStateInfo(int layer = 0) const;
  // True while the layer's state is looping or a one-shot below normalised time 1.
  bool IsPlaying(int layer = 0) const;

  float Speed() const { return speed_; }
  void SetSpeed(float speed);
  int LayerCount() const { return static_cast<int>(layers_.size()); }

  void OnUpdate() override;

 private:
  struct Layer {
    const AnimatorController::State* state = nullptr;
    float time = 0;  // normalised, unbounded for loops
    // What the last pose of `posedState` found: each track's part (its index in parts_, -1
    // until found) and its pose at clip time `posedAt`. Poses are functions of the clip
    // time alone, so a layer whose time stands still (a held one-shot, speed 0) is not
    // evaluated again.
    const AnimatorController::State* posedState = nullptr;
    float posedAt = 0;
    bool posesValid = false;
    std::vector<int> trackParts;
    std::vector<PartPose> trackPoses;
  };
  struct Part {
    ObjectHandle handle;
    SceneObject* object = nullptr;  // what `handle` resolved to when the world's FreedCount() was partsCheckedAt_
    Vec3 restPosition;
    Quat restRotation;
    Vec3 restScale{1, 1, 1};
    // The last pose rotation (in degrees, compared bit for bit) and the local rotation made
    // of it, normalised as SetLocalPose would (kept as made when not finite, for SetLocalPose
    // to refuse): parts at rest or held still skip the sines of Quat::Euler.
    Vec3 lastEuler;
    Quat lastRotation;
    bool hasLast = false;
    bool rotationFinite = false;
    // The pose the highest layer gave it in the pass numbered `posedPass`.
    uint32_t posedPass = 0;
    PartPose pose;
  };
  // Index in parts_ of the part at `path`, found and remembered the first time; -1 when it
  // does not exist or its object is gone.
  int PartFor(const std::string& path);
  // Advances every layer by `seconds` (already checked) and applies the pose.
  void Apply(float seconds);

  // Read every frame, so first, next to the behaviour's own state.
  float speed_ = 1;
  uint32_t pass_ = 0;
  uint64_t partsCheckedAt_ = ~uint64_t{0};
  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Layer> layers_;
  std::vector<Part> parts_;
  std::vector<std::string> partPaths_;  // by part
  std::vector<std::string> warned_;
};

}  // namespace engine
