/*
 * Resolves an element's rectangle and its map to the screen, and keeps the anchored position and
 * the scene object's local position in step. A layout pass goes top-down through ChildFrame and
 * Place, which write the object's position; queries go through FrameOf, which climbs the ancestors
 * and writes nothing. Both rely on written_ and writtenLocal_: a local position that differs from
 * the one remembered is a move made from outside, and the anchored position is then derived from
 * it again. An element driven as a canvas root bypasses this and answers with its stored frame.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/scene/input.h"
#include "platform/ui/canvas.h"

namespace engine {
namespace {

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// True means refused, and the caller must return. Setters test this before drivenFrame_, so a bad
// value is logged on a canvas root too.
bool RefuseNonFinite(Vec2 v, const char* what, const SceneObject& object) {
  if (Finite(v)) return false;
  Log::Warning(std::string("RectTransform: non-finite ") + what + " refused on '" + object.Name() + "'", &object);
  return true;
}

Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
Vec2 XY(Vec3 v) { return {v.x, v.y}; }

// An object without a RectTransform inside a canvas shares its parent's rectangle, moved by
// its own local transform.
RectTransform::Frame PlainFrame(const SceneObject& object, const RectTransform::Frame& parent) {
  Vec3 p = object.LocalPosition();
  Vec3 s = object.LocalScale();
  RectTransform::Frame f;
  f.toScreen = parent.toScreen * UiMatrix::TRS({p.x, p.y}, object.LocalRotation(), {s.x, s.y});
  f.rect = parent.rect;
  // The same rectangle seen from an origin moved by p: a left edge at -50 with p.x = 20 becomes
  // -70, which the translation in toScreen brings back to -50 when there is no rotation or
  // scaling.
  f.rect.x -= p.x;
  f.rect.y -= p.y;
  return f;
}

}  // namespace

UiMatrix UiMatrix::operator*(const UiMatrix& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
          a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

bool UiMatrix::Inverse(UiMatrix& out) const {
  float det = a * d - b * c;
  // The determinant is the area scale, so a uniform scale below about one millionth counts as
  // flat.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) {
    out = {};
    return false;
  }
  float inv = 1.0f / det;
  out.a = d * inv;
  out.b = -b * inv;
  out.c = -c * inv;
  out.d = a * inv;
  // Uses the linear part inverted just above, so it must come after it. `out` must not be this
  // matrix, whose fields are still being read.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

UiMatrix UiMatrix::TRS(Vec2 t, Quat r, Vec2 s) {
  // The scaled axes are turned in 3D and their z dropped, so a turn of 60 degrees about y shows as
  // half the width.
  Vec3 ax = r * Vec3{s.x, 0, 0};
  Vec3 ay = r * Vec3{0, s.y, 0};
  return {ax.x, ax.y, ay.x, ay.y, t.x, t.y};
}

RectTransform* RectTransform::Ensure(SceneObject& object) {
  if (auto* rt = object.GetBehaviour<RectTransform>()) return rt;
  return object.AddBehaviour<RectTransform>();
}

// ------------------------------------------------------------------ geometry

Vec2 RectTransform::ReferencePoint(const UiRect& parentRect) const {
  // The pivot picks a point between the anchors, per axis. For a parent from x = -200 to 200,
  // anchors 0 and 1 with pivot 0.5 give 0; both anchors at 0 give -200.
  return parentRect.Min() + Mul(parentRect.Size(), Lerp(anchorMin_, anchorMax_, pivot_));
}

UiRect RectTransform::RectIn(const UiRect& parentRect) const {
  // A parent 400 wide, anchors 0 to 1 and a size delta of -20 give a width of 380.
  Vec2 size = Mul(parentRect.Size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y};
}

// A world-space canvas is measured from its own object: its anchored position is its local
// position and its size is its size delta, whatever lies above it.
bool RectTransform::IsWorldRoot() const { return canvas_ && canvas_->IsWorldSpaceRoot(); }

UiRect RectTransform::ParentRect() const { return IsWorldRoot() ? UiRect{} : FrameOf(Object().Parent()).rect; }

void RectTransform::SyncFromObject() const {
  Vec2 local = XY(Object().LocalPosition());
  // The comparison is exact. Callers that change anchors or pivot sync first, because a pending
  // outside move has to be measured from the old reference point.
  if (written_ && local == writtenLocal_) return;
  anchoredPosition_ = local - ReferencePoint(ParentRect());
  writtenLocal_ = local;
  written_ = true;
}

void RectTransform::WriteLocalPosition(const UiRect& parentRect) {
  Vec2 want = ReferencePoint(parentRect) + anchoredPosition_;
  Vec3 local = Object().LocalPosition();
  if (local.x != want.x || local.y != want.y) Object().SetLocalPosition({want.x, want.y, local.z});
  // Read back from the object, so that later comparisons are against what it really holds.
  writtenLocal_ = XY(Object().LocalPosition());
  written_ = true;
}

Vec2 RectTransform::AnchoredPosition() const {
  if (drivenFrame_) return anchoredPosition_;
  SyncFromObject();
  return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 v) { SetAnchors(v, anchorMax_); }
void RectTransform::SetAnchorMax(Vec2 v) { SetAnchors(anchorMin_, v); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  if (RefuseNonFinite(min, "anchor", Object()) || RefuseNonFinite(max, "anchor", Object())) return;
  // A canvas root takes the anchors without moving its object; the next DriveAsCanvasRoot sets
  // them to 0 again.
  if (drivenFrame_) {
    anchorMin_ = min;
    anchorMax_ = max;
    MarkChanged();
    return;
  }
  SyncFromObject();
  anchorMin_ = min;
  anchorMax_ = max;
  MarkChanged();
  // The anchored position stays and the object moves: in a parent from x = -200 to 200, going from
  // anchors 0.5 to 0 with anchored x = 30 takes local x from 30 to -170.
  WriteLocalPosition(ParentRect());
}

void RectTransform::SetPivot(Vec2 v) {
  if (RefuseNonFinite(v, "pivot", Object()) || drivenFrame_) return;
  SyncFromObject();
  pivot_ = v;
  MarkChanged();
  WriteLocalPosition(ParentRect());
}

void RectTransform::SetSizeDelta(Vec2 v) {
  if (RefuseNonFinite(v, "size", Object()) || drivenFrame_ || v == sizeDelta_) return;
  // The local position does not depend on the size, so nothing is synced or written here.
  sizeDelta_ = v;
  MarkChanged();
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
  if (RefuseNonFinite(v, "anchored position", Object()) || drivenFrame_) return;
  SyncFromObject();
  anchoredPosition_ = v;
  MarkChanged();
  WriteLocalPosition(ParentRect());
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  if (!std::isfinite(size)) {
    Log::Warning("RectTransform: non-finite size refused on '" + Object().Name() + "'", &Object());
    return;
  }
  UiRect parent = ParentRect();
  // Solves RectIn for the size delta: size 250 in a parent of 400 with anchors 0.5 apart needs 250
  // - 200 = 50.
  Vec2 d = sizeDelta_;
  if (axis == RectAxis::Horizontal)
    d.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  else
    d.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(d);
}

UiRect RectTransform::Rect() const {
  if (drivenFrame_) return canvasFrame_.rect;
  return RectIn(ParentRect());
}

UiMatrix RectTransform::LocalToScreen() const { return FrameOf(&Object()).toScreen; }

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
  Frame f = FrameOf(&Object());
  const UiRect& r = f.rect;
  // The corners are named in the element's own orientation; after a half turn out[0] is the
  // top-right one on the screen.
  out[0] = f.toScreen.Apply({r.x, r.y});
  out[1] = f.toScreen.Apply({r.x, r.y + r.height});
  out[2] = f.toScreen.Apply({r.x + r.width, r.y + r.height});
  out[3] = f.toScreen.Apply({r.x + r.width, r.y});
}

UiRect RectTransform::ScreenRect() const {
  Vec2 c[4];
  GetScreenCorners(c);
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 RectTransform::ScreenPosition() const { return LocalToScreen().Apply({0, 0}); }

void RectTransform::SetScreenPosition(Vec2 pixels) {
  if (RefuseNonFinite(pixels, "screen position", Object()) || drivenFrame_) return;
  Frame parent = FrameOf(Object().Parent());
  UiMatrix inv;
  // Under a parent squashed flat no local position can be found, and the element stays where it
  // is.
  if (!parent.toScreen.Inverse(inv)) return;
  SyncFromObject();
  anchoredPosition_ = inv.Apply(pixels) - ReferencePoint(parent.rect);
  MarkChanged();
  WriteLocalPosition(parent.rect);
}

bool RectTransform::ScreenToLocal(Vec2 pixels, Vec2& local) const {
  UiMatrix inv;
  if (!LocalToScreen().Inverse(inv)) return false;
  local = inv.Apply(pixels);
  return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 pixels) const {
  Frame f = FrameOf(&Object());
  UiMatrix inv;
  // Tested in own units, so rotation and scale are accounted for. Empty rectangles are ruled out
  // first because Contains includes the edges.
  if (f.rect.width <= 0 || f.rect.height <= 0 || !f.toScreen.Inverse(inv)) return false;
  return f.rect.Contains(inv.Apply(pixels));
}

Canvas* RectTransform::GetCanvas() const { return Object().GetBehaviourInParent<Canvas>(); }

// ------------------------------------------------------------------ layout pass

RectTransform::Frame RectTransform::Place(const Frame& parent) {
  if (drivenFrame_) return canvasFrame_;
  Vec2 local = XY(Object().LocalPosition());
  // The same check as SyncFromObject, but with the parent frame at hand instead of a climb through
  // the ancestors.
  if (!written_ || local != writtenLocal_) {
    anchoredPosition_ = local - ReferencePoint(parent.rect);
    written_ = true;
  }
  // Needed even without a move, as the parent may have been resized: an element anchored to the
  // right edge of a centred parent goes from 200 to 300 when the width grows from 400 to 600.
  WriteLocalPosition(parent.rect);
  Vec3 s = Object().LocalScale();
  Frame f;
  f.rect = RectIn(parent.rect);
  f.toScreen = parent.toScreen * UiMatrix::TRS(writtenLocal_, Object().LocalRotation(), {s.x, s.y});
  return f;
}

void RectTransform::DriveAsCanvasRoot(const Frame& frame) {
  // Only a new rectangle counts as a content change; a new screen map alone is stored without
  // raising the version.
  if (!drivenFrame_ || !(canvasFrame_.rect == frame.rect)) MarkChanged();
  drivenFrame_ = true;
  canvasFrame_ = frame;
  anchorMin_ = {0, 0};
  anchorMax_ = {0, 0};
  pivot_ = {0.5f, 0.5f};
  sizeDelta_ = frame.rect.Size();
  written_ = false;
}

void RectTransform::ReleaseCanvasRoot() {
  if (!drivenFrame_) return;
  drivenFrame_ = false;
  // Makes the next sync or Place derive the anchored position from the object. Anchors, pivot and
  // size delta stay as the canvas set them.
  written_ = false;
  MarkChanged();
}

RectTransform::Frame RectTransform::FrameOf(const SceneObject* object) {
  if (!object) {
    Frame screen;
    screen.rect = {0, 0, static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
    return screen;
  }
  const RectTransform* rt = object->GetBehaviour<RectTransform>();
  if (rt && rt->drivenFrame_) return rt->canvasFrame_;
  // The map is the identity, so frames below a world-space canvas are in its own units, not
  // pixels.
  if (rt && rt->IsWorldRoot()) return {rt->RectIn({}), {}};
  Frame parent = FrameOf(object->Parent());
  if (!rt) return PlainFrame(*object, parent);
  Vec2 local = XY(object->LocalPosition());
  // An outside move is taken into account but not stored. After SetDriven the new anchored
  // position already counts here, before Place has moved the object.
  Vec2 anchored = rt->written_ && local == rt->writtenLocal_ ? rt->anchoredPosition_
                                                             : local - rt->ReferencePoint(parent.rect);
  Vec2 pos = rt->ReferencePoint(parent.rect) + anchored;
  Vec3 s = object->LocalScale();
  Frame f;
  f.rect = rt->RectIn(parent.rect);
  f.toScreen = parent.toScreen * UiMatrix::TRS(pos, object->LocalRotation(), {s.x, s.y});
  return f;
}

RectTransform::Frame RectTransform::ChildFrame(SceneObject& object, const Frame& parent) {
  if (auto* rt = object.GetBehaviour<RectTransform>()) return rt->Place(parent);
  return PlainFrame(object, parent);
}

void RectTransform::SetDriven(Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta, Vec2 anchoredPosition) {
  if (drivenFrame_ || !Finite(anchorMin) || !Finite(anchorMax) || !Finite(sizeDelta) || !Finite(anchoredPosition))
    return;
  // Groups drive their children repeatedly; comparing first keeps an unchanged layout from raising
  // the content version.
  if (anchorMin != anchorMin_ || anchorMax != anchorMax_ || sizeDelta != sizeDelta_ || anchoredPosition != anchoredPosition_)
    MarkChanged();
  anchorMin_ = anchorMin;
  anchorMax_ = anchorMax;
  sizeDelta_ = sizeDelta;
  anchoredPosition_ = anchoredPosition;
  // Keep what was written as the reference, so Place does not take the object's old
  // position for a move made from outside.
  written_ = true;
  writtenLocal_ = XY(Object().LocalPosition());
}

void RectTransform::OnCreate() {
  // A builder whose hooks were held may have placed the element before this runs: keep that.
  if (written_) return;
  // The local position is taken as the anchored position as it stands, without a parent rectangle;
  // the next Place measures it from the reference point.
  writtenLocal_ = XY(Object().LocalPosition());
  anchoredPosition_ = writtenLocal_;
  written_ = true;
}

}  // namespace engine
