// Procedural animation: a clip poses parts of a model (found by path below the animated
// object) as functions of the clip's normalised time 0..1. A pose is an offset from the
// part's rest placement, so one clip fits every copy of a model.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/vector.h"

namespace engine {

struct PartPose {
  Vec3 position;              // added to the rest position (parent space)
  Vec3 rotation;              // Euler degrees, applied after the rest rotation
  Vec3 scale{1, 1, 1};        // multiplies the rest scale
};

// The poses of the common tracks as plain data. An animator that finds one of these in a
// track's function reads the data once and calls it directly, bit for bit the same pose.
struct SwingPose {
  Vec3 rotationAmplitude;
  Vec3 positionAmplitude;
  float cycles = 1;
  float phase = 0;
  // In the header so that an animator's pass builds the pose where it keeps it (a pose
  // returned through the stack and copied at once in other widths stalls the copy).
  PartPose operator()(float normalizedTime) const {
    const float s = std::sin(2 * std::numbers::pi_v<float> * (cycles * normalizedTime + phase));
    return PartPose{positionAmplitude * s, rotationAmplitude * s, {1, 1, 1}};
  }
};
struct BlendPose {
  PartPose from;
  PartPose to;
  Curve shape;  // empty: linear
  PartPose operator()(float normalizedTime) const;
};

struct AnimationTrack {
  std::string part;  // path of names below the animated object ("Body/Head"); "" is the object itself
  std::function<PartPose(float normalizedTime)> pose;

  // A sine swing: offset = amplitude × sin(2π (cycles × t + phase)). A walk bob, an arm swing.
  static AnimationTrack Swing(std::string part, Vec3 rotationAmplitude, Vec3 positionAmplitude = {}, float cycles = 1,
                              float phase = 0);
  // From one pose to another along `shape` (0..1 → 0..1; empty: linear). A strike, a fall.
  static AnimationTrack Blend(std::string part, PartPose from, PartPose to, Curve shape = {});
};

struct AnimationClip {
  float length = 1;   // seconds for normalised time 0 → 1 at speed 1
  bool loop = true;   // one-shot clips hold their last pose at normalised time 1
  std::vector<AnimationTrack> tracks;
};

// Named states of a model kind, shared by all its animators. An animator reads a state's
// clip when a layer starts playing it, so states are added before animators play them.
class AnimatorController {
 public:
  // Replaces a state of the same name. Clips with a length <= 0 are refused with a warning.
  void AddState(std::string name, AnimationClip clip, float speed = 1);
  bool HasState(std::string_view name) const { return Find(name) != nullptr; }

  struct State {
    std::string name;
    AnimationClip clip;
    float speed = 1;
  };
  const State* Find(std::string_view name) const;
  const std::vector<State>& States() const { return states_; }

 private:
  std::vector<State> states_;
};

}  // namespace engine
