#include "platform/render/trail_renderer.h"

#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/matrix.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"

namespace engine {

void TrailRenderer::SetTime(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    Log::Warning("TrailRenderer: negative or non-finite time ignored", &Object());
    return;
  }
  time_ = seconds;
}

namespace {
bool IsIdentityPose(const SceneObject& o) {
  const Vec3 p = o.LocalPosition(), s = o.LocalScale();
  const Quat q = o.LocalRotation();
  const Vec3 zero{}, one = Vec3::One();
  const Quat identity = Quat::Identity();
  return std::memcmp(&p, &zero, sizeof p) == 0 && std::memcmp(&q, &identity, sizeof q) == 0 &&
         std::memcmp(&s, &one, sizeof s) == 0;
}
}  // namespace

Vec3 TrailRenderer::WorldPositionOf(const SceneObject& object) {
  const SceneObject* parent = object.Parent();
  if (!parent) return object.LocalPosition();
  // A world matrix is the parent's times the local TRS, from the root down (Mat4's product
  // gives the same bits as the caches' affine one); the place is that of the local position.
  constexpr int kMaxParents = 3;
  const SceneObject* chain[kMaxParents];
  int parents = 0;
  for (const SceneObject* p = parent; p; p = p->Parent()) {
    if (parents == kMaxParents) return object.Position();
    chain[parents++] = p;
  }
  const SceneObject* root = chain[parents - 1];
  Mat4 world = Mat4::TRS(root->LocalPosition(), root->LocalRotation(), root->LocalScale());
  for (int i = parents - 2; i >= 0; --i) {
    if (IsIdentityPose(*chain[i])) {
      // Times the identity, each entry comes out of its sum as 0 + itself (the other terms
      // are products with 0, which leave a sum that is not -0 as it is): a -0 turns into +0.
      for (float& e : world.m) e = 0.0f + e;
    } else {
      world = world * Mat4::TRS(chain[i]->LocalPosition(), chain[i]->LocalRotation(), chain[i]->LocalScale());
    }
  }
  // Only an overflow to infinity can tell these products from the caches' (inf times a zero
  // they leave out, or that the identity's shortcut skips); the object's own answer then.
  const Vec3 p = world.MultiplyPoint3x4(object.LocalPosition());
  return p.IsFinite() ? p : object.Position();
}

void TrailRenderer::OnLateUpdate() {
  const double now = engine::Time::TimeSinceStart();
  if (count_ > 0 && now - oldestTime_ > time_) DropExpired(now);
  if (!emitting_) return;
  const Vec3 p = WorldPositionOf(Object());
  if (count_ == 0 || Vec3::Distance(newest_, p) >= minVertexDistance_) PushPoint({p, now});
}

void TrailRenderer::DropExpired(double now) {
  do {
    head_ = (head_ + 1) & mask_;
    --count_;
  } while (count_ > 0 && now - At(0).time > time_);
  if (count_ > 0) oldestTime_ = At(0).time;
}

void TrailRenderer::PushPoint(Point point) {
  if (count_ == ring_.size()) {
    // A point a frame for Time() seconds: 32 covers half a second at 60 frames a second.
    std::vector<Point> grown(ring_.empty() ? 32 : ring_.size() * 2);
    for (size_t i = 0; i < count_; ++i) grown[i] = At(i);
    ring_ = std::move(grown);
    mask_ = ring_.size() - 1;
    head_ = 0;
  }
  ring_[(head_ + count_) & mask_] = point;
  if (count_ == 0) oldestTime_ = point.time;
  newest_ = point.position;
  ++count_;
}

void TrailRenderer::OnDisable() {
  // A pooled object that comes back elsewhere must not draw a streak from its old place.
  Clear();
  RenderComponent::OnDisable();
}

void TrailRenderer::AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) {
  if (count_ == 0 || time_ <= 0) return;
  thread_local std::vector<Vec3> pts;
  thread_local std::vector<float> widths;
  thread_local std::vector<Color> colors;
  pts.clear();
  widths.clear();
  colors.clear();
  const double now = engine::Time::TimeSinceStart();
  const Color tint = MaterialColor();
  auto add = [&](Vec3 p, double t) {
    float age = static_cast<float>((now - t) / time_);
    age = age < 0 ? 0 : (age > 1 ? 1 : age);
    pts.push_back(p);
    widths.push_back(startWidth_ + (endWidth_ - startWidth_) * age);
    colors.push_back(gradient_.Evaluate(age) * tint);
  };
  // Newest first: from the object back to the oldest point.
  if (emitting_) add(Object().Position(), now);
  for (size_t i = count_; i-- > 0;) add(At(i).position, At(i).time);
  AppendRibbon(out.Bucket(ShaderKind::Line, DrawTexture()), pts, widths, colors, camera);
}

}  // namespace engine
