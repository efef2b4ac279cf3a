#include "platform/render/line_renderer.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/scene_object.h"

namespace engine {
namespace {

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void AppendRibbon(std::vector<WorldVertex>& out, const std::vector<Vec3>& points, const std::vector<float>& widths,
                  const std::vector<Color>& colors, const CameraFrame& camera) {
  const size_t n = points.size();
  if (n < 2) return;
  // Side offsets per point: perpendicular to the line and to the view direction.
  auto side = [&](size_t i) {
    Vec3 tangent = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
    Vec3 toCamera = camera.position - points[i];
    Vec3 s = Vec3::Cross(tangent, toCamera);
    float len = s.Length();
    if (len < 1e-6f) s = Vec3::Cross(tangent, camera.up), len = s.Length();
    if (len < 1e-6f) return Vec3{0, 0, 0};
    return s * (widths[i] * 0.5f / len);
  };
  Vec3 prevSide = side(0);
  float length = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    Vec3 nextSide = side(i + 1);
    float segment = Vec3::Distance(points[i], points[i + 1]);
    float u0 = length, u1 = length + segment;
    length = u1;
    WorldVertex a{points[i] - prevSide, {u0, 0}, colors[i]};
    WorldVertex b{points[i + 1] - nextSide, {u1, 0}, colors[i + 1]};
    WorldVertex c{points[i + 1] + nextSide, {u1, 1}, colors[i + 1]};
    WorldVertex d{points[i] + prevSide, {u0, 1}, colors[i]};
    WorldGeometryBuilder::AddQuad(out, a, b, c, d);
    prevSide = nextSide;
  }
}

void LineRenderer::SetPositionCount(int count) {
  if (count < 0) {
    Log::Warning("LineRenderer: negative position count ignored", &Object());
    return;
  }
  points_.resize(static_cast<size_t>(count));
}

void LineRenderer::SetPosition(int index, Vec3 position) {
  if (index < 0 || index >= PositionCount()) {
    Log::Warning("LineRenderer: position index " + std::to_string(index) + " out of range", &Object());
    return;
  }
  if (!Finite(position)) {
    Log::Warning("LineRenderer: non-finite position ignored", &Object());
    return;
  }
  points_[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return {};
  return points_[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vec3>& positions) {
  for (Vec3 p : positions)
    if (!Finite(p)) {
      Log::Warning("LineRenderer: positions with non-finite values ignored", &Object());
      return;
    }
  points_ = positions;
}

void LineRenderer::AppendGeometry(WorldGeometryBuilder& out, const CameraFrame& camera) {
  if (points_.size() < 2) return;
  thread_local std::vector<Vec3> world;
  thread_local std::vector<float> widths;
  thread_local std::vector<Color> colors;
  world.clear();
  widths.clear();
  colors.clear();
  const Color tint = MaterialColor();
  for (Vec3 p : points_) world.push_back(useWorldSpace_ ? p : Object().TransformPoint(p));
  if (loop_) world.push_back(world.front());
  const size_t n = world.size();
  for (size_t i = 0; i < n; ++i) {
    float t = n > 1 ? static_cast<float>(i) / (n - 1) : 0;
    widths.push_back(startWidth_ + (endWidth_ - startWidth_) * t);
    colors.push_back(gradient_.Evaluate(t) * tint);
  }
  AppendRibbon(out.Bucket(ShaderKind::Line, DrawTexture()), world, widths, colors, camera);
}

}  // namespace engine
