// A polyline drawn as a camera-facing ribbon: points, a width from start to end and a
// colour gradient along the line (times the material colour).
#pragma once

#include <vector>

#include "platform/core/curve.h"
#include "platform/render/render_component.h"

namespace engine {

class LineRenderer : public RenderComponent {
 public:
  int PositionCount() const { return static_cast<int>(points_.size()); }
  // Growing keeps the existing points and adds zero points; negative counts are refused.
  void SetPositionCount(int count);
  // Out-of-range indices and non-finite points are refused with a warning.
  void SetPosition(int index, Vec3 position);
  Vec3 GetPosition(int index) const;
  void SetPositions(const std::vector<Vec3>& positions);
  const std::vector<Vec3>& Positions() const { return points_; }

  float StartWidth() const { return startWidth_; }
  float EndWidth() const { return endWidth_; }
  void SetStartWidth(float w) { startWidth_ = w; }
  void SetEndWidth(float w) { endWidth_ = w; }
  void SetWidth(float w) { startWidth_ = endWidth_ = w; }
  const Gradient& ColorGradient() const { return gradient_; }
  void SetColorGradient(const Gradient& g) { gradient_ = g; }
  // World-space points, or points in the object's local space (moved with it).
  bool UseWorldSpace() const { return useWorldSpace_; }
  void SetUseWorldSpace(bool on) { useWorldSpace_ = on; }
  bool Loop() const { return loop_; }
  void SetLoop(bool on) { loop_ = on; }

  void AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) override;

 private:
  std::vector<Vec3> points_;
  float startWidth_ = 0.1f, endWidth_ = 0.1f;
  Gradient gradient_;
  bool useWorldSpace_ = true;
  bool loop_ = false;
};

// Shared by lines and trails: a ribbon through `points` with a width and colour per point.
void AppendRibbon(std::vector<WorldVertex>& out, const std::vector<Vec3>& points, const std::vector<float>& widths,
                  const std::vector<Color>& colors, const CameraFrame& camera);

}  // namespace engine
