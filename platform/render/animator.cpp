#include "platform/render/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

namespace engine {

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // States of the old controller must not be pointed at any more.
  layers_.clear();
  for (Part& p : parts_)
    if (SceneObject* o = GetWorld().Resolve(p.handle)) {
      o->SetLocalPosition(p.restPosition);
      o->SetLocalRotation(p.restRotation);
      o->SetLocalScale(p.restScale);
    }
  controller_ = std::move(controller);
}

void Animator::Play(std::string_view name, int layer, float normalizedTime) {
  if (layer < -1) {
    Log::Warning("Animator: layer " + std::to_string(layer) + " does not exist", &Object());
    return;
  }
  if (layer == -1) layer = 0;
  const AnimatorController::State* state = controller_ ? controller_->Find(name) : nullptr;
  if (!state) {
    std::string n(name);
    if (std::find(warned_.begin(), warned_.end(), n) == warned_.end()) {
      warned_.push_back(n);
      Log::Warning("Animator: no state named \"" + n + "\" on " + Object().Name(), &Object());
    }
    return;
  }
  if (layer >= static_cast<int>(layers_.size())) layers_.resize(static_cast<size_t>(layer) + 1);
  Layer& l = layers_[static_cast<size_t>(layer)];
  if (normalizedTime == kKeepTime) {
    if (l.state != state) l.time = 0;
  } else {
    l.time = std::isfinite(normalizedTime) ? normalizedTime : 0;
  }
  l.state = state;
}

void Animator::Update(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  Apply(seconds);
}

void Animator::OnUpdate() { Update(engine::Time::DeltaTime()); }

void Animator::SetSpeed(float speed) {
  if (!std::isfinite(speed)) {
    Log::Warning("Animator: non-finite speed ignored", &Object());
    return;
  }
  speed_ = speed;
}

int Animator::PartFor(const std::string& path) {
  for (size_t i = 0; i < parts_.size(); ++i)
    if (partPaths_[i] == path) return parts_[i].object ? static_cast<int>(i) : -1;
  SceneObject* o = path.empty() ? &Object() : Object().Find(path);
  if (!o) {
    if (std::find(warned_.begin(), warned_.end(), path) == warned_.end()) {
      warned_.push_back(path);
      Log::Warning("Animator: " + Object().Name() + " has no part \"" + path + "\"", &Object());
    }
    return -1;
  }
  Part part;
  part.handle = o->Handle();
  part.object = o;
  part.restPosition = o->LocalPosition();
  part.restRotation = o->LocalRotation();
  part.restScale = o->LocalScale();
  parts_.push_back(part);
  partPaths_.push_back(path);
  return static_cast<int>(parts_.size() - 1);
}

void Animator::Apply(float seconds) {
  World& world = GetWorld();
  // Objects are only freed between passes: when none was since the last look, the parts'
  // pointers are good; otherwise each part is looked up by its handle again.
  if (partsCheckedAt_ != world.FreedCount()) {
    for (Part& p : parts_) p.object = world.Resolve(p.handle);
    partsCheckedAt_ = world.FreedCount();
  }
  // A new pass number marks this pass's poses (0 stays "never"). A higher layer wins.
  if (++pass_ == 0) {
    for (Part& p : parts_) p.posedPass = 0;
    pass_ = 1;
  }
  // Each layer advances as it is posed: one pass over the layers (a layer's pose depends on
  // its own time only).
  for (Layer& l : layers_) {
    if (!l.state) continue;
    const AnimationClip& clip = l.state->clip;
    l.time += seconds * speed_ * l.state->speed / clip.length;
    if (!clip.loop) l.time = std::clamp(l.time, 0.0f, 1.0f);
    float t = l.time;
    if (clip.loop) t -= std::floor(t);
    const size_t tracks = clip.tracks.size();
    if (l.posedState != l.state) {
      l.posedState = l.state;
      l.posesValid = false;
      l.trackParts.assign(tracks, -1);
      l.trackPoses.assign(tracks, PartPose{});
    }
    if (!l.posesValid || !SameBits(l.posedAt, t)) {
      for (size_t i = 0; i < tracks; ++i)
        if (clip.tracks[i].pose) l.trackPoses[i] = clip.tracks[i].pose(t);
      l.posedAt = t;
      l.posesValid = true;
    }
    for (size_t i = 0; i < tracks; ++i) {
      if (!clip.tracks[i].pose) continue;
      // A part once found keeps its path; it only has to be alive still (as PartFor asks).
      int& known = l.trackParts[i];
      int index;
      if (known >= 0) {
        index = parts_[static_cast<size_t>(known)].object ? known : -1;
      } else {
        index = known = PartFor(clip.tracks[i].part);
      }
      if (index < 0) continue;
      Part& part = parts_[static_cast<size_t>(index)];
      part.pose = l.trackPoses[i];
      part.posedPass = pass_;
    }
  }
  // Parts no state poses go back to rest. The pose is read where it lies, not copied: a
  // fresh copy on the stack read back at once in other widths (the bit comparison) stalls.
  static const PartPose kRest{};
  for (Part& p : parts_) {
    SceneObject* o = p.object;
    if (!o) continue;
    const PartPose& pose = p.posedPass == pass_ ? p.pose : kRest;
    if (!p.hasLast || !SameBits(p.lastEuler, pose.rotation)) {
      p.lastEuler = pose.rotation;
      const Quat q = p.restRotation * Quat::Euler(pose.rotation);
      p.rotationFinite = q.IsFinite();
      p.lastRotation = p.rotationFinite ? q.Normalized() : q;
      p.hasLast = true;
    }
    const Vec3 position = p.restPosition + pose.position;
    const Vec3 scale = Vec3::Scale(p.restScale, pose.scale);
    if (!p.rotationFinite) {
      o->SetLocalPose(position, p.lastRotation, scale);  // refuses the rotation with a warning
      continue;
    }
    o->SetLocalPoseNormalized(position, p.lastRotation, scale);
  }
}

Animator::StateInfo Animator::GetCurrentStateInfo(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[static_cast<size_t>(layer)].state) return {};
  const Layer& l = layers_[static_cast<size_t>(layer)];
  return {l.state->name, l.time, l.state->clip.length, l.state->clip.loop};
}

bool Animator::IsPlaying(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(layers_.size()) || !layers_[static_cast<size_t>(layer)].state) return false;
  const Layer& l = layers_[static_cast<size_t>(layer)];
  return l.state->clip.loop || l.time < 1;
}

}  // namespace engine
