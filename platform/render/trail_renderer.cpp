#include "platform/render/trail_renderer.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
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

// Inline: a frame drops the oldest point about every other frame, one at a time.
inline void TrailRenderer::DropExpired(double now) {
  do {
    head_ = (head_ + 1) & mask_;
    --count_;
  } while (count_ > 0 && now - At(0).time > time_);
  if (count_ > 0) oldestTime_ = At(0).time;
}

void TrailRenderer::OnLateUpdate() {
  const double now = engine::Time::TimeSinceStart();
  if (count_ > 0 && now - oldestTime_ > time_) DropExpired(now);
  if (!emitting_) {
    // Nothing left to age and nothing to add: the frames pass it over until SetEmitting(true).
    if (count_ == 0) SleepLateUpdates();
    return;
  }
  // Read without the world caches: the projectile's model and trail below its root then stay
  // stale, so its flight's moves stop at the root.
  // The slot the next point goes to, asked for before the place is worked out, so that its
  // cache line is on its way while the read waits on the scene objects' lines.
  if (count_ <= mask_ && !ring_.empty()) __builtin_prefetch(&ring_[(head_ + count_) & mask_], 1);
  const Vec3 p = Object().PositionLeavingCaches(placeMemo_);
  if (count_ == 0 || (newest_ - p).SqrLength() >= minVertexSquare_) PushPoint(p, now);
}

float TrailRenderer::SquareReaching(float distance) {
  if (std::isnan(distance)) return distance;
  // The square sums are +0 up to +inf (or NaN, which reaches nothing either way), and their
  // bits rise with them: the least one whose root reaches the distance, found by its bits.
  auto reaches = [distance](uint32_t bits) { return std::sqrt(FloatFromBits(bits)) >= distance; };
  uint32_t lo = 0, hi = FloatBits(std::numeric_limits<float>::infinity());
  if (reaches(lo)) return 0.0f;
  while (hi - lo > 1) {  // reaches(hi), not reaches(lo)
    const uint32_t mid = lo + (hi - lo) / 2;
    (reaches(mid) ? hi : lo) = mid;
  }
  return FloatFromBits(hi);
}

void TrailRenderer::Grow() {
  // A point a frame for Time() seconds: 32 covers half a second at 60 frames a second.
  std::vector<Point> grown(ring_.empty() ? 32 : ring_.size() * 2);
  for (size_t i = 0; i < count_; ++i) grown[i] = At(i);
  ring_ = std::move(grown);
  mask_ = static_cast<uint32_t>(ring_.size() - 1);
  head_ = 0;
}

inline void TrailRenderer::PushPoint(Vec3 position, double time) {
  // Full: the ring's size is mask_ + 1 (and none while it is empty).
  if (count_ > mask_ || ring_.empty()) [[unlikely]] Grow();
  Point& point = ring_[(head_ + count_) & mask_];
  point.position = position;
  point.time = time;
  if (count_ == 0) oldestTime_ = time;
  newest_ = position;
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
