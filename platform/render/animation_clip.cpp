/*
 * Evaluates blended part poses, builds tracks from pose functors, and stores an animator's states
 * by name. AddState checks the clip and replaces a state of the same name, so Find can stop at its
 * first match.
 */
#include "platform/render/animation_clip.h"

#include <cmath>
#include <numbers>

#include "platform/core/log.h"

namespace engine {

PartPose BlendPose::operator()(float t) const {
  // Rotation blends per component as a Vec3, so 350 to 10 passes through 180 at k = 0.5.
  const float k = shape.Empty() ? t : shape.Evaluate(t);
  return PartPose{Vec3::Lerp(from.position, to.position, k), Vec3::Lerp(from.rotation, to.rotation, k),
                  Vec3::Lerp(from.scale, to.scale, k)};
}

AnimationTrack AnimationTrack::Swing(std::string part, Vec3 rot, Vec3 pos, float cycles, float phase) {
  return {std::move(part), SwingPose{rot, pos, cycles, phase}};
}

AnimationTrack AnimationTrack::Blend(std::string part, PartPose from, PartPose to, Curve shape) {
  return {std::move(part), BlendPose{from, to, std::move(shape)}};
}

void AnimatorController::AddState(std::string name, AnimationClip clip, float speed) {
  // Negated so that a NaN length fails too; a rejected clip leaves an existing state of that name
  // unchanged.
  if (!(clip.length > 0) || !std::isfinite(clip.length)) {
    Log::Warning("AnimatorController: state " + name + " needs a positive length");
    return;
  }
  if (!std::isfinite(speed)) speed = 1;
  for (State& s : states_)
    if (s.name == name) {
      s.clip = std::move(clip);
      s.speed = speed;
      return;
    }
  states_.push_back({std::move(name), std::move(clip), speed});
}

const AnimatorController::State* AnimatorController::Find(std::string_view name) const {
  for (const State& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace engine
