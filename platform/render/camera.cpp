/*
 * Checks a camera's settings and turns them, with its object's pose, into view and projection
 * matrices. World and screen are mapped through the pixel viewport, which also gives the aspect,
 * and through projection × view: forward for a point, inverted for a ray. Matrices are built
 * afresh on each call, so a changed pose or setting counts at once.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"

namespace engine {

void Camera::SetFieldOfView(float degrees) {
  if (!std::isfinite(degrees) || degrees <= 0.1f || degrees >= 179) {
    Log::Warning("Camera: field of view out of range ignored");
    return;
  }
  fieldOfView_ = degrees;
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
  if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane <= 0 || farPlane <= nearPlane) {
    Log::Warning("Camera: clip planes ignored (need 0 < near < far)");
    return;
  }
  near_ = nearPlane;
  far_ = farPlane;
}

void Camera::SetOrthographicSize(float halfHeight) {
  if (!std::isfinite(halfHeight) || halfHeight <= 0) {
    Log::Warning("Camera: orthographic size ignored (must be positive)");
    return;
  }
  orthographicSize_ = halfHeight;
}

void Camera::SetRect(ViewportRect r) {
  auto clean = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
  r.x = std::clamp(clean(r.x, 0), 0.0f, 1.0f);
  r.y = std::clamp(clean(r.y, 0), 0.0f, 1.0f);
  // Needs x already clamped, as it sets the room left: x 0.75 with width 0.5 ends as width 0.25.
  r.width = std::clamp(clean(r.width, 1), 0.0f, 1.0f - r.x);
  r.height = std::clamp(clean(r.height, 1), 0.0f, 1.0f - r.y);
  rect_ = r;
}

void Camera::PixelRect(int sw, int sh, int& x, int& y, int& w, int& h) const {
  x = static_cast<int>(std::lround(rect_.x * sw));
  y = static_cast<int>(std::lround(rect_.y * sh));
  // Rounds the far edge and subtracts, so that neighbouring viewports meet without gap or overlap:
  // two halves of 101 pixels become 0..51 and 51..101.
  w = static_cast<int>(std::lround((rect_.x + rect_.width) * sw)) - x;
  h = static_cast<int>(std::lround((rect_.y + rect_.height) * sh)) - y;
}

Mat4 Camera::ViewMatrix() const { return Mat4::View(Object().Position(), Object().Rotation()); }

Mat4 Camera::ProjectionMatrix(float aspect) const {
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
  if (orthographic_) {
    float hh = orthographicSize_, hw = hh * aspect;
    return Mat4::Orthographic(-hw, hw, -hh, hh, near_, far_);
  }
  return Mat4::Perspective(fieldOfView_, aspect, near_, far_);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, int sw, int sh) const {
  int x, y, w, h;
  PixelRect(sw, sh, x, y, w, h);
  Mat4 vp = ProjectionMatrix(h > 0 ? static_cast<float>(w) / h : 1) * ViewMatrix();
  // Clip coordinates by hand to keep the sign of w (behind the camera).
  Vec3 v = ViewMatrix().MultiplyPoint3x4(world);
  Vec3 ndc = vp.MultiplyPoint(world);
  float depth = -v.z;  // the view looks down -z
  // From -1..1 to pixels: ndc.x 0.5 in a viewport 800 wide starting at 800 gives 800 + 0.75 × 800
  // = 1400.
  return {x + (ndc.x * 0.5f + 0.5f) * w, y + (ndc.y * 0.5f + 0.5f) * h, depth};
}

void Camera::ScreenPointToRay(Vec2 pixel, int sw, int sh, Vec3& origin, Vec3& direction) const {
  int x, y, w, h;
  PixelRect(sw, sh, x, y, w, h);
  // An empty viewport takes its centre instead of dividing by zero.
  float nx = w > 0 ? ((pixel.x - x) / w) * 2 - 1 : 0;
  float ny = h > 0 ? ((pixel.y - y) / h) * 2 - 1 : 0;
  Mat4 inv = (ProjectionMatrix(h > 0 ? static_cast<float>(w) / h : 1) * ViewMatrix()).Inverse();
  // Unprojecting two depths serves both projections; the ray starts on the near plane, not at the
  // camera.
  Vec3 nearPoint = inv.MultiplyPoint({nx, ny, -1});
  Vec3 farPoint = inv.MultiplyPoint({nx, ny, 1});
  origin = nearPoint;
  direction = (farPoint - nearPoint).Normalized();
}

void Camera::OnEnable() {
  // A renderer already set means registered, so enabling again does nothing.
  if (renderer_) return;
  if (Renderer* r = GetWorld().FindSystem<Renderer>()) r->Register(this);
}

void Camera::OnDisable() {
  if (renderer_) renderer_->Unregister(this);
}

}  // namespace engine
