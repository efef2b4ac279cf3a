// A ribbon left behind by a moving object: a point is dropped each frame the object has
// moved far enough, and each point fades out after Time() seconds of scaled time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/curve.h"
#include "platform/render/render_component.h"
#include "platform/scene/scene_object.h"

namespace engine {

class TrailRenderer : public RenderComponent {
 public:
  static constexpr int kExecutionOrder = 1000;  // after game code moved the object

  float Time() const { return time_; }  // seconds a point lives
  void SetTime(float seconds);
  float StartWidth() const { return startWidth_; }  // at the object
  float EndWidth() const { return endWidth_; }      // at the oldest point
  void SetStartWidth(float w) { startWidth_ = w; }
  void SetEndWidth(float w) { endWidth_ = w; }
  float MinVertexDistance() const { return minVertexDistance_; }
  void SetMinVertexDistance(float d) {
    minVertexDistance_ = d;
    minVertexSquare_ = SquareReaching(d);
  }
  // The least square sum whose float root reaches `distance`: Vec3::Distance(a, b) >= distance
  // exactly when (a - b).SqrLength() >= it, the root being correctly rounded and so monotone
  // (NaN for a NaN distance, which nothing reaches). A point is dropped by that compare.
  static float SquareReaching(float distance);
  // Gradient from the object (0) to the oldest point (1).
  const Gradient& ColorGradient() const { return gradient_; }
  void SetColorGradient(const Gradient& g) { gradient_ = g; }
  // While off, no new points are added; existing ones still age and vanish. Off and with no
  // points left, the trail sleeps (no per-frame work) until it emits again.
  bool Emitting() const { return emitting_; }
  void SetEmitting(bool on) {
    emitting_ = on;
    if (on) WakeLateUpdates();
  }
  // Drops every point (e.g. when a pooled projectile is reused elsewhere).
  void Clear() { head_ = count_ = 0; }
  int PointCount() const { return static_cast<int>(count_); }

  void OnLateUpdate() override;
  void OnDisable() override;
  void AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) override;

 private:
  struct Point {
    Vec3 position;
    double time;
  };
  // The i-th oldest point.
  Point& At(size_t i) { return ring_[(head_ + i) & mask_]; }
  void PushPoint(Vec3 position, double time);
  void Grow();  // doubles the ring, the points kept in order from slot 0
  void DropExpired(double now);

  // The model's matrix below the projectile's root, kept between the frames' reads. It comes
  // first so that its chain and count, which every read checks, end where the bookkeeping
  // below begins: a frame reads five or six cache lines of the trail instead of eight.
  SceneObject::LeavingCachesMemo placeMemo_;
  // What every frame's bookkeeping reads, together: the oldest point's time and the newest
  // point's place are kept here as well as in the ring, so a frame that adds and drops
  // nothing never reaches into the ring's storage.
  uint32_t head_ = 0, count_ = 0;
  uint32_t mask_ = 0;  // the ring's size less one (its size is a power of two)
  float time_ = 0.5f;
  double oldestTime_ = 0;  // At(0).time while there are points
  Vec3 newest_;            // At(count_ - 1).position while there are points
  float minVertexSquare_ = SquareReaching(0.1f);
  bool emitting_ = true;
  // The points, oldest at head_: a ring that doubles when full and never shrinks, so a pooled
  // projectile's trail stops touching the heap after its first flights.
  std::vector<Point> ring_;
  // Set up, or read when drawing.
  float minVertexDistance_ = 0.1f;
  float startWidth_ = 0.1f, endWidth_ = 0;
  Gradient gradient_;
};

}  // namespace engine
