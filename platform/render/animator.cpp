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
  layerCount_ = 0;
  base_ = Layer{};
  upper_.clear();
  guardValid_ = false;
  held_ = false;
  for (const PartName& p : partNames_)
    if (SceneObject* o = GetWorld().Resolve(p.handle)) {
      const Part& part = parts_[static_cast<size_t>(&p - partNames_.data())];
      o->SetLocalPosition(part.restPosition);
      o->SetLocalRotation(part.restRotation);
      o->SetLocalScale(part.restScale);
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
  if (layer >= layerCount_) {
    layerCount_ = layer + 1;
    upper_.resize(static_cast<size_t>(layer));
  }
  Layer& l = LayerAt(layer);
  held_ = false;
  if (normalizedTime == kKeepTime) {
    if (l.state != state) l.time = 0;
  } else {
    l.time = std::isfinite(normalizedTime) ? normalizedTime : 0;
  }
  l.state = state;
}

void Animator::OnUpdate() { Update(engine::Time::DeltaTime()); }

void Animator::SetSpeed(float speed) {
  if (!std::isfinite(speed)) {
    Log::Warning("Animator: non-finite speed ignored", &Object());
    return;
  }
  speed_ = speed;
}

int Animator::PartIndex(const std::string& path) {
  for (size_t i = 0; i < partNames_.size(); ++i)
    if (partNames_[i].path == path) return static_cast<int>(i);
  SceneObject* o = path.empty() ? &Object() : Object().Find(path);
  if (!o) {
    if (std::find(warned_.begin(), warned_.end(), path) == warned_.end()) {
      warned_.push_back(path);
      Log::Warning("Animator: " + Object().Name() + " has no part \"" + path + "\"", &Object());
    }
    return -1;
  }
  Part part;
  part.object = o;
  part.restPosition = o->LocalPosition();
  part.restRotation = o->LocalRotation();
  part.restScale = o->LocalScale();
  parts_.push_back(part);
  partNames_.push_back({path, o->Handle()});
  allSet_ = false;  // not set yet
  if (o == &Object()) selfPart_ = true;
  return static_cast<int>(parts_.size() - 1);
}

void Animator::Start(Layer& l) {
  const AnimationClip& clip = l.state->clip;
  l.posedState = l.state;
  l.length = clip.length;
  l.speed = l.state->speed;
  l.loop = clip.loop;
  l.posesValid = false;
  l.tracks.assign(clip.tracks.size(), Track{});
  for (size_t i = 0; i < clip.tracks.size(); ++i) {
    const auto& pose = clip.tracks[i].pose;
    Track& t = l.tracks[i];
    if (!pose) continue;
    if (++serials_ == 0) serials_ = 1;  // 0 stays "at rest"
    t.serial = serials_;
    if (const SwingPose* swing = pose.target<SwingPose>()) {
      t.kind = Track::Kind::Swing;
      t.swing = *swing;
    } else if (const BlendPose* blend = pose.target<BlendPose>()) {
      t.kind = Track::Kind::Blend;
      t.blend = blend;
    } else {
      t.kind = Track::Kind::Function;
      t.function = &pose;
    }
  }
}

// Untouched, Advance and StillHeld are all a held pass does: inline, it makes no calls;
// TakeGuard follows every pass that sets parts.
inline bool Animator::Untouched() const {
  if (!guardValid_ || Object().TreeChanges() != guardTree_) return false;
  if (!selfPart_) return true;
  const SceneObject* parent = Object().Parent();
  return parent && parent == guardParent_ && parent->TreeChanges() == guardParentTree_;
}

inline void Animator::TakeGuard(bool checkParts) {
  const SceneObject& self = Object();
  guardTree_ = self.TreeChanges();
  guardParent_ = self.Parent();
  guardParentTree_ = guardParent_ ? guardParent_->TreeChanges() : 0;
  if (!checkParts) return;
  guardValid_ = true;
  for (const Part& p : parts_)
    if (p.object && p.object != &self && !p.object->IsChildOf(&self)) guardValid_ = false;
}

inline float Animator::Advance(Layer& l, float seconds) const {
  l.time += seconds * speed_ * l.speed / l.length;
  if (!l.loop) l.time = std::clamp(l.time, 0.0f, 1.0f);
  return ClipTime(l);
}

inline bool Animator::StillHeld(float seconds) {
  bool held = true;
  for (int i = 0; i < layerCount_; ++i) {
    Layer& l = LayerAt(i);
    if (l.state && !SameBits(Advance(l, seconds), l.posedAt)) held = false;
  }
  return held;
}

void Animator::Update(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // A held pose with nothing touched since: only the clocks move, and while their clip
  // times stand still there is nothing to pose, set or look up (nor a pass to call). A held
  // animator has had a pass, so it knows its world.
  bool advanced = false;
  if (held_) {
    held_ = false;
    if (partsCheckedAt_ == world_->FreedCount() && Untouched()) {
      if (StillHeld(seconds)) {
        held_ = true;
        return;
      }
      advanced = true;
    }
  }
  Apply(seconds, advanced);
}

void Animator::Apply(float seconds, bool advanced) {
  if (!world_) world_ = &GetWorld();
  // The parts' objects (and the object, for the guard) are read only after the layers: ask
  // for their lines now, so that their cache misses overlap the layers' work instead of
  // following one another. What a pose sets lies in an object's first two lines; a freed
  // object's pointer is only a wasted hint.
  __builtin_prefetch(&Object());
  for (const Layer& l : upper_) __builtin_prefetch(&l);
  for (const Part& p : parts_) {
    if (!p.object) continue;  // a part not found: no line to ask for (and no offset from null)
    __builtin_prefetch(p.object);
    __builtin_prefetch(reinterpret_cast<const char*>(p.object) + 64);
  }
  // Objects are only freed between passes: when none was since the last look, the parts'
  // pointers are good; otherwise each part is looked up by its handle again.
  bool intact = true;
  if (partsCheckedAt_ != world_->FreedCount()) {
    for (size_t i = 0; i < parts_.size(); ++i) parts_[i].object = world_->Resolve(partNames_[i].handle);
    partsCheckedAt_ = world_->FreedCount();
    intact = false;
  }
  // A new pass number marks this pass's poses (0 stays "never"). A higher layer wins.
  if (++pass_ == 0) {
    for (Part& p : parts_) p.posedPass = 0;
    for (int i = 0; i < layerCount_; ++i)
      for (Track& t : LayerAt(i).tracks) t.evaluatedPass = 0;
    pass_ = 1;
  }
  // Each layer advances as it is posed: one pass over the layers (a layer's pose depends on
  // its own time only).
  bool evaluated = false;
  bool unresolved = false;
  for (int layer = 0; layer < layerCount_; ++layer) {
    Layer& l = LayerAt(layer);
    if (!l.state) continue;
    if (l.posedState != l.state) Start(l);
    __builtin_prefetch(l.tracks.data());
    const float t = advanced ? ClipTime(l) : Advance(l, seconds);
    if (!l.posesValid || !SameBits(l.posedAt, t)) {
      for (Track& track : l.tracks) {
        switch (track.kind) {
          case Track::Kind::None: continue;
          case Track::Kind::Swing: track.pose = track.swing(t); break;
          case Track::Kind::Blend: track.pose = (*track.blend)(t); break;
          case Track::Kind::Function: track.pose = (*track.function)(t); break;
        }
        track.evaluatedPass = pass_;
      }
      l.posedAt = t;
      l.posesValid = true;
      evaluated = true;
    }
    for (size_t i = 0; i < l.tracks.size(); ++i) {
      Track& track = l.tracks[i];
      if (track.kind == Track::Kind::None) continue;
      // A path once known keeps its part; it only has to be alive still.
      // A path not found yet is looked for again each pass (a part found now is not set
      // yet, so the pass sets parts).
      if (track.part < 0) {
        track.part = PartIndex(l.state->clip.tracks[i].part);
        if (track.part < 0) {
          unresolved = true;  // looked for again next pass: a rename may bring it
          continue;
        }
      }
      Part& part = parts_[static_cast<size_t>(track.part)];
      if (!part.object) continue;
      part.winner = &track;
      part.posedPass = pass_;
    }
  }
  // A pass that evaluated nothing, with every part where the last pass left it, has
  // nothing to set.
  if (!evaluated && intact && allSet_ && Untouched()) {
    held_ = !unresolved;
    return;
  }

  // Parts no state poses go back to rest; the others are set again unless their pose is
  // the very one they were last set to and nothing has touched them since. The pose is
  // read where it lies, not copied: a fresh copy on the stack read back at once in other
  // widths (the bit comparison) stalls.
  // Asked before anything is set (each set below raises the object's change count): when
  // nothing was touched, nothing was re-parented either, and the guard only follows the sets.
  static const PartPose kRest{};
  const bool untouched = intact && Untouched();
  bool moved = false;
  allSet_ = true;
  for (Part& p : parts_) {
    SceneObject* o = p.object;
    if (!o) continue;
    const Track* winner = p.posedPass == pass_ ? p.winner : nullptr;
    const uint32_t from = winner ? winner->serial : 0;
    if (untouched && p.setFinite && p.setFrom == from && (!winner || winner->evaluatedPass != pass_)) continue;
    const PartPose& pose = winner ? winner->pose : kRest;
    if (!p.hasLast || !SameBits(p.lastEuler, pose.rotation)) {
      p.lastEuler = pose.rotation;
      const Quat q = Quat::EulerAfter(p.restRotation, pose.rotation);
      p.rotationFinite = q.IsFinite();
      p.lastRotation = p.rotationFinite ? q.NormalizedNearUnit() : q;
      p.hasLast = true;
    }
    const Vec3 position = p.restPosition + pose.position;
    const Vec3 scale = Vec3::Scale(p.restScale, pose.scale);
    p.setFrom = from;
    p.setFinite = p.rotationFinite && position.IsFinite() && scale.IsFinite();
    allSet_ = allSet_ && p.setFinite;
    moved = true;
    if (!p.rotationFinite) {
      o->SetLocalPose(position, p.lastRotation, scale);  // refuses the rotation with a warning
      continue;
    }
    o->SetLocalPoseNormalized(position, p.lastRotation, scale);
  }
  if (!untouched) {
    TakeGuard(true);
  } else if (moved) {
    TakeGuard(false);
  }
}

Animator::StateInfo Animator::GetCurrentStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount_ || !LayerAt(layer).state) return {};
  const Layer& l = LayerAt(layer);
  return {l.state->name, l.time, l.state->clip.length, l.state->clip.loop};
}

bool Animator::IsPlaying(int layer) const {
  if (layer < 0 || layer >= layerCount_ || !LayerAt(layer).state) return false;
  const Layer& l = LayerAt(layer);
  return l.state->clip.loop || l.time < 1;
}

}  // namespace engine
