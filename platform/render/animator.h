// Plays named states of an AnimatorController on layers. Play(state, layer, t) jumps the
// layer to `state` at normalised time t; the animator then advances with scaled frame time
// in its per-frame update (after game code), or at once with Update(0) — the immediate
// update that applies a just-played pose in the same frame. Looping states wrap; one-shot
// states stop at normalised time 1 and hold their last pose. Higher layers override the
// parts they pose.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  int LayerCount() const { return layerCount_; }

  void OnUpdate() override;

 private:
  // A list whose first N elements lie in place (in the animator itself for layer 0's tracks
  // and the parts), so that a pass reads one run of lines instead of three blocks; a longer
  // list lies on the heap as a whole. Copies and moves copy the elements (pointers to them
  // are kept only within a pass).
  template <class T, size_t N>
  class InlineList {
   public:
    InlineList() = default;
    InlineList(const InlineList& o) : size_(o.size_), heap_(o.heap_) {
      std::copy(o.inline_, o.inline_ + N, inline_);
      Settle();
    }
    InlineList& operator=(const InlineList& o) {
      if (this == &o) return *this;
      size_ = o.size_;
      std::copy(o.inline_, o.inline_ + N, inline_);
      heap_ = o.heap_;
      Settle();
      return *this;
    }
    size_t size() const { return size_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    void assign(size_t n, const T& value) {
      heap_.clear();
      if (n <= N) {
        std::fill(inline_, inline_ + n, value);
      } else {
        heap_.assign(n, value);
      }
      size_ = n;
      Settle();
    }
    void push_back(const T& value) {
      if (size_ < N) {
        inline_[size_] = value;
      } else {
        if (size_ == N) heap_.assign(inline_, inline_ + N);
        heap_.push_back(value);
      }
      ++size_;
      Settle();
    }

   private:
    // Where the elements lie, worked out once a change instead of at every access.
    void Settle() { data_ = size_ <= N ? inline_ : heap_.data(); }
    size_t size_ = 0;
    T* data_ = inline_;
    T inline_[N];
    std::vector<T> heap_;
  };
  // A track of the state a layer plays, read from the clip when the layer starts the state
  // (the controller is not touched again while it plays): a swing as plain data, a blend
  // or any other pose through the clip's own functor. `pose` is its pose at the layer's
  // clip time `Layer::posedAt`, evaluated in pass `evaluatedPass`.
  struct Track {
    enum class Kind : uint8_t { None, Swing, Blend, Function };
    Kind kind = Kind::None;
    int part = -1;            // index in parts_ once its path is known (found, maybe freed since)
    uint32_t serial = 0;      // names this track among all the animator made (0 is "at rest")
    uint32_t evaluatedPass = 0;
    PartPose pose;
    SwingPose swing;
    const BlendPose* blend = nullptr;
    const std::function<PartPose(float)>* function = nullptr;
  };
  struct Layer {
    const AnimatorController::State* state = nullptr;
    float time = 0;  // normalised, unbounded for loops
    // The clip of `posedState` as read when the layer started it. Poses are functions of
    // the clip time alone, so a layer whose time stands still (a held one-shot, speed 0)
    // is not evaluated again.
    const AnimatorController::State* posedState = nullptr;
    float length = 1;
    float speed = 1;
    bool loop = true;
    bool posesValid = false;
    float posedAt = 0;
    InlineList<Track, 2> tracks;  // units' states pose two parts at most
  };
  struct Part {
    SceneObject* object = nullptr;  // what its handle resolved to when the world's FreedCount() was partsCheckedAt_
    // This pass's pose: the highest layer's track in the pass numbered `posedPass`.
    const Track* winner = nullptr;
    uint32_t posedPass = 0;
    // The serial of the track whose pose it was last set to (0: rest), and whether that
    // setting was all finite (else it is set again every pass, to be refused again).
    uint32_t setFrom = 0;
    bool setFinite = false;
    // The last pose rotation (in degrees, compared bit for bit) and the local rotation made
    // of it, normalised as SetLocalPose would (kept as made when not finite, for SetLocalPose
    // to refuse): parts at rest or held still skip the sines of Quat::Euler.
    bool hasLast = false;
    bool rotationFinite = false;
    Vec3 lastEuler;
    Quat lastRotation;
    Vec3 restPosition;
    Vec3 restScale{1, 1, 1};
    Quat restRotation;
  };
  struct PartName {
    std::string path;
    ObjectHandle handle;
  };
  // Index in parts_ of the part at `path` (its object may have been freed since), found and
  // remembered the first time; -1 when no object is there.
  int PartIndex(const std::string& path);
  Layer& LayerAt(int index) { return index == 0 ? base_ : upper_[static_cast<size_t>(index - 1)]; }
  const Layer& LayerAt(int index) const { return index == 0 ? base_ : upper_[static_cast<size_t>(index - 1)]; }
  // The layer's clip time: its normalised time, wrapped when it loops.
  static float ClipTime(const Layer& l) { return l.loop ? l.time - std::floor(l.time) : l.time; }
  // Advances the layer's normalised time by `seconds` and returns its clip time.
  float Advance(Layer& l, float seconds) const;
  // Advances every layer; true when each clip time is still the one it was posed at.
  bool StillHeld(float seconds);
  // Reads the clip of the layer's state into its tracks.
  void Start(Layer& layer);
  // Advances every layer by `seconds` (already checked; `advanced`: already done) and
  // applies the pose.
  void Apply(float seconds, bool advanced);
  // Nothing below the animated object (nor the object itself, when it is a part) was set,
  // moved, made, freed or re-parented since the guard was taken after the last pass, so
  // every part still holds what that pass gave it.
  bool Untouched() const;
  // Takes the guard after a pass; `checkParts`: whether every part lies below the object
  // has to be found out again (else it is known to be as it was).
  void TakeGuard(bool checkParts);

  // Read every frame, so first, next to the behaviour's own state; layer 0 and the parts
  // follow in place.
  float speed_ = 1;
  uint32_t pass_ = 0;
  uint64_t partsCheckedAt_ = ~uint64_t{0};
  World* world_ = nullptr;  // the object's, kept: an object never changes worlds
  int layerCount_ = 0;
  // The guard: TreeChanges() of the object and, when the object is a part itself, of its
  // parent, after the last pass; valid while every part lies below the object.
  bool guardValid_ = false;
  bool selfPart_ = false;
  bool allSet_ = false;  // every part was set in the last pass that set parts, all finite
  // The last pass found every part found, in place and untouched, and had nothing to pose;
  // cleared by a play or a new controller.
  bool held_ = false;
  uint64_t guardTree_ = 0;
  const SceneObject* guardParent_ = nullptr;
  uint64_t guardParentTree_ = 0;
  std::vector<Layer> upper_;  // layers 1 and up
  // Layer 0 lies in the animator itself (most play only it), so its tracks can be asked
  // for at once.
  Layer base_;
  InlineList<Part, 3> parts_;  // a unit's body, gear and model
  uint32_t serials_ = 0;
  std::shared_ptr<const AnimatorController> controller_;
  std::vector<PartName> partNames_;  // by part
  std::vector<std::string> warned_;
};

}  // namespace engine
