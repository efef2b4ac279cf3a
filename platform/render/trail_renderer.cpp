#include "platform/render/trail_renderer.h"

#include <cmath>

#include "platform/core/log.h"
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

void TrailRenderer::OnLateUpdate() {
  const double now = engine::Time::TimeSinceStart();
  while (!points_.empty() && now - points_.front().time > time_) points_.pop_front();
  if (!emitting_) return;
  Vec3 p = Object().Position();
  if (points_.empty() || Vec3::Distance(points_.back().position, p) >= minVertexDistance_)
    points_.push_back({p, now});
}

void TrailRenderer::OnDisable() {
  // A pooled object that comes back elsewhere must not draw a streak from its old place.
  points_.clear();
  RenderComponent::OnDisable();
}

void TrailRenderer::AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) {
  if (points_.empty() || time_ <= 0) return;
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
  for (auto it = points_.rbegin(); it != points_.rend(); ++it) add(it->position, it->time);
  AppendRibbon(out.Bucket(ShaderKind::Line, DrawTexture()), pts, widths, colors, camera);
}

}  // namespace engine
