// A view into the world: perspective (or orthographic) projection, a normalised viewport
// rectangle of the screen, a clear mode and a culling mask of layers. Several cameras may
// be active at once (split screen); they draw in ascending Depth().
#pragma once

#include <cstdint>

#include "platform/core/color.h"
#include "platform/core/matrix.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {

class Renderer;

enum class CameraClearFlags : uint8_t {
  SolidColor,  // colour and depth
  Depth,       // depth only: draws over what earlier cameras drew
  Nothing,
};

// Normalised viewport: x, y, width, height as shares of the screen, origin bottom-left.
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
  bool operator==(const ViewportRect&) const = default;
};

class Camera : public Behaviour {
 public:
  static constexpr int kEverything = -1;

  float FieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees);
  float NearClip() const { return near_; }
  float FarClip() const { return far_; }
  void SetClipPlanes(float nearPlane, float farPlane);
  bool Orthographic() const { return orthographic_; }
  void SetOrthographic(bool on) { orthographic_ = on; }
  float OrthographicSize() const { return orthographicSize_; }  // half the view height, world units
  void SetOrthographicSize(float halfHeight);

  // Values are clamped into the screen (x, y in [0, 1], width and height to what is left).
  ViewportRect Rect() const { return rect_; }
  void SetRect(ViewportRect rect);
  CameraClearFlags ClearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  Color BackgroundColor() const { return background_; }
  void SetBackgroundColor(Color c) { background_ = c; }
  // Bit i set: objects on layer i are drawn.
  uint32_t CullingMask() const { return cullingMask_; }
  void SetCullingMask(uint32_t mask) { cullingMask_ = mask; }
  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }

  // Pixel viewport for a screen of this size.
  void PixelRect(int screenWidth, int screenHeight, int& x, int& y, int& width, int& height) const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  // World point to screen pixels (origin bottom-left) and depth; z < 0 when behind.
  Vec3 WorldToScreenPoint(Vec3 world, int screenWidth, int screenHeight) const;
  // A ray from the camera through a screen pixel: origin and normalised direction.
  void ScreenPointToRay(Vec2 pixel, int screenWidth, int screenHeight, Vec3& origin, Vec3& direction) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Renderer;
  float fieldOfView_ = 60;
  float near_ = 0.3f, far_ = 1000;
  bool orthographic_ = false;
  float orthographicSize_ = 5;
  ViewportRect rect_;
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  Color background_{0.19f, 0.3f, 0.47f, 1};
  uint32_t cullingMask_ = 0xFFFFFFFFu;
  float depth_ = 0;
  Renderer* renderer_ = nullptr;
  int registryIndex_ = -1;
};

}  // namespace engine
