/*
 * Turns a screen size into a root canvas's pixel rectangle, scale and scene transform, and ties
 * the canvas to its world's EventSystem. OnCreate must come first: it sets rect_, which the
 * enable, disable and refit paths use unchecked. Registration is tried on enable and again in
 * updates while there is no system. A refit runs from PixelRect through ScaleFor to Fit, and
 * lastFit_ lets it stop early once a fit has changed nothing.
 */
#include "platform/ui/canvas.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
#include "platform/render/camera.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"

namespace engine {

void Canvas::SetCameraViewport(UiRect r) {
  // NaN fails every comparison, so the size checks alone would let it through. A refused rectangle
  // leaves the old one in force.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
      r.width <= 0 || r.height <= 0) {
    Log::Warning("Canvas: camera viewport refused on '" + Object().Name() + "'", &Object());
    return;
  }
  viewport_ = r;
}

void Canvas::SetScaleFactor(float factor) {
  if (!std::isfinite(factor) || factor <= 0) {
    Log::Warning("Canvas: scale factor must be above 0, refused on '" + Object().Name() + "'", &Object());
    return;
  }
  scaleFactor_ = factor;
}

void Canvas::SetRenderMode(CanvasRenderMode mode) {
  if (mode == renderMode_) return;
  const CanvasRenderMode from = renderMode_;
  renderMode_ = mode;
  // Called after renderMode_ has changed, so the system can read the new mode from the canvas and
  // needs the old one passed in.
  if (system_) system_->RenderModeChanged(this, from);
  if (rect_) rect_->MarkChanged();
  // rect_ is null until OnCreate, and a canvas not driven as a root keeps the placement it was
  // given.
  if (mode != CanvasRenderMode::WorldSpace || !rect_ || !rect_->IsCanvasRoot()) return;
  // Fitting to the screen placed the object in pixels, which mean nothing in the world.
  rect_->ReleaseCanvasRoot();
  SceneObject& o = Object();
  o.SetLocalPosition({});
  o.SetLocalRotation(Quat::Identity());
  o.SetLocalScale(Vec3::One());
}

bool Canvas::IsRootCanvas() const {
  for (const SceneObject* o = Object().Parent(); o; o = o->Parent())
    if (o->GetBehaviour<Canvas>()) return false;
  return true;
}

Camera* Canvas::WorldCamera() const {
  // The camera's object may be gone; the handle knows.
  return camera_ && GetWorld().Resolve(cameraObject_) ? camera_ : nullptr;
}

void Canvas::SetWorldCamera(Camera* camera) {
  camera_ = camera;
  cameraObject_ = camera ? camera->Object().Handle() : ObjectHandle{};
}

UiRect Canvas::CameraViewport() const {
  if (const Camera* c = WorldCamera()) {
    ViewportRect r = c->Rect();
    return {r.x, r.y, r.width, r.height};
  }
  return viewport_;
}

// In camera mode the normalised viewport is scaled by the screen: {0.125, 0, 0.75, 1} on 1600x900
// gives {200, 0, 1200, 900}.
UiRect Canvas::PixelRect(Vec2 screen) const {
  if (renderMode_ == CanvasRenderMode::ScreenSpaceCamera) {
    UiRect v = CameraViewport();
    return {v.x * screen.x, v.y * screen.y, v.width * screen.x, v.height * screen.y};
  }
  return {0, 0, screen.x, screen.y};
}

float Canvas::EffectiveScale(Vec2 screen) const { return ScaleFor(PixelRect(screen)); }

float Canvas::ScaleFor(const UiRect& pixels) const {
  float s = scaleFactor_;
  // The stored count starts at the largest size_t, so the first call does the lookup.
  if (const size_t count = Object().Behaviours().size(); count != scalerLookupCount_) {
    scaler_ = Object().GetBehaviour<CanvasScaler>();
    scalerLookupCount_ = count;
  }
  if (const CanvasScaler* scaler = scaler_; scaler && scaler->Enabled())
    s = scaler->ComputeScale(pixels.Size());
  // Fit divides by this scale, so a tiny, negative or non-finite one becomes 1.
  return std::isfinite(s) && s > 1e-6f ? s : 1.0f;
}

void Canvas::RefreshFrame(Vec2 screen) {
  UiRect px = PixelRect(screen);
  float s = ScaleFor(px);
  SceneObject& o = Object();
  if (lastFit_.valid && SameBits(lastFit_.pixels, px) && SameBits(lastFit_.scale, s) && rect_->DrivenAsLeft() &&
      rect_->ContentVersion() == lastFit_.contentVersion && o.Parent() == lastFit_.parent &&
      o.TransformVersion() == lastFit_.transformVersion)
    return;
  const uint32_t movesBefore = o.TransformVersion(), contentBefore = rect_->ContentVersion();
  Fit(o, px, s);
  // Valid only if this fit moved neither version. After a resize the first call moves things, the
  // second confirms that nothing changes, and the third can return early.
  lastFit_ = {px, s, o.TransformVersion(), rect_->ContentVersion(), o.Parent(),
          o.TransformVersion() == movesBefore && rect_->ContentVersion() == contentBefore};
}

void Canvas::Fit(SceneObject& o, const UiRect& px, float s) {
  RectTransform::Frame f;
  // The rectangle is centred on the origin in interface units: 1920x1080 pixels at scale 2 give
  // {-480, -270, 960, 540}, and toScreen takes its corner (-480, -270) back to pixel (0, 0).
  f.rect = {-px.width / (2 * s), -px.height / (2 * s), px.width / s, px.height / s};
  Vec2 centre = px.Center();
  f.toScreen = UiMatrix::Translation(centre) * UiMatrix::Scale({s, s});
  rect_->DriveAsCanvasRoot(f);

  // Keep the scene transform in pixels too, so world positions of the elements below are
  // screen positions (what drag code and position reads expect).
  Vec3 p{centre.x, centre.y, 0};
  if (!o.Parent()) {
    // Values that already hold are not set again, so a settled canvas keeps its transform version
    // and RefreshFrame can skip the next fit.
    if (!(o.LocalPosition() == p)) o.SetLocalPosition(p);
    if (!(o.LocalRotation() == Quat::Identity())) o.SetLocalRotation(Quat::Identity());
    if (!(o.LocalScale() == Vec3{s, s, 1})) o.SetLocalScale({s, s, 1});
    return;
  }
  if (Vec3::Distance(o.Position(), p) > 1e-3f) o.SetPosition(p);
  if (!(o.Rotation() == Quat::Identity())) o.SetRotation(Quat::Identity());
  Vec3 ps = o.Parent()->LossyScale();
  // Cancels the parent's scale: s = 3 under a parent scaled by 2 needs a local 1.5. A parent scale
  // near zero leaves the value undivided.
  auto divide = [](float a, float b) { return std::fabs(b) > 1e-6f ? a / b : a; };
  Vec3 want{divide(s, ps.x), divide(s, ps.y), divide(1, ps.z)};
  if (Vec3::Distance(o.LocalScale(), want) > 1e-6f) o.SetLocalScale(want);
}

bool Canvas::TryRegister() {
  if (system_) return true;
  if (EventSystem* es = GetWorld().FindSystem<EventSystem>()) {
    // Register has to set system_, since callers dereference it once this returns true.
    es->Register(this);
    return true;
  }
  if (!warnedNoSystem_) {
    warnedNoSystem_ = true;
    Log::Warning("Canvas '" + Object().Name() + "' has no EventSystem in its world: it is not drawn and takes no input",
                 &Object());
  }
  return false;
}

void Canvas::OnCreate() {
  rect_ = RectTransform::Ensure(Object());
  rect_->Link(this);
}

void Canvas::OnEnable() {
  rect_->MarkChanged();  // a nested canvas switches its subtree on
  // Registration comes first because the refit reads the screen size from system_.
  if (TryRegister() && renderMode_ != CanvasRenderMode::WorldSpace && IsRootCanvas())
    RefreshFrame(system_->ScreenSize());
}

void Canvas::OnDisable() {
  rect_->MarkChanged();
  if (system_) system_->Unregister(this);
}

void Canvas::OnDestroy() {
  if (system_) system_->Unregister(this);
}

// Sleeps only when ProcessFrameFor says so; an unregistered canvas stays awake to try again next
// frame.
void Canvas::OnUpdate() {
  // Registration retried: the EventSystem may have been added to the world after us.
  if ((system_ || TryRegister()) && system_->ProcessFrameFor(this)) SleepUpdates();
}

}  // namespace engine
