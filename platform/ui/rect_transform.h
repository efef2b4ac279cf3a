// The rectangle of an interface element, placed in its parent's rectangle by anchors, a
// pivot, a size offset and an anchored position; rotation and scale are the scene object's
// own local transform. Units are interface units of the canvas (reference pixels); screen
// results are in pixels, origin bottom-left.
//
// The scene object's local position is kept in step: setting the anchored position moves
// the object, and moving the object (SetPosition, SetParent) changes the anchored position.
// Under a root canvas the scene objects' world positions are therefore screen pixels.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_object.h"

namespace engine {

class Canvas;
class Material;
class Graphic;
class LayoutGroup;
class InputField;

struct UiRect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the minimum corner

  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const UiRect&) const = default;
};

// 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct UiMatrix {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  bool operator==(const UiMatrix&) const = default;
  UiMatrix operator*(const UiMatrix& o) const;  // this after o
  // False (and identity) when the map squashes everything onto a line or point.
  bool Inverse(UiMatrix& out) const;
  static UiMatrix Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static UiMatrix Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  // Translation, rotation (its effect on the x/y plane) and scale of a local transform.
  static UiMatrix TRS(Vec2 t, Quat r, Vec2 s);
};

enum class RectAxis { Horizontal, Vertical };

class RectTransform : public Behaviour {
 public:
  // The object's RectTransform, added when it has none.
  static RectTransform* Ensure(SceneObject& object);

  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  Vec2 SizeDelta() const { return sizeDelta_; }
  Vec2 AnchoredPosition() const;
  // Non-finite values are refused with a warning. Anchors keep the anchored position (the
  // rectangle moves with them).
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  // Makes the rectangle `size` long on `axis` with the current anchors.
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  // The scene object's local rotation and scale (interface elements turn about the axis
  // out of the screen: SetLocalRotation(Quat::Euler({0, 0, degrees}))).
  Quat LocalRotation() const { return Object().LocalRotation(); }
  void SetLocalRotation(Quat q) { Object().SetLocalRotation(q); }
  Vec3 LocalScale() const { return Object().LocalScale(); }
  void SetLocalScale(Vec3 s) { Object().SetLocalScale(s); }

  // The rectangle in its own units, relative to its pivot (x, y = -size * pivot).
  UiRect Rect() const;
  float Width() const { return Rect().width; }
  float Height() const { return Rect().height; }

  // Own units -> screen pixels.
  UiMatrix LocalToScreen() const;
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  void GetScreenCorners(Vec2 out[4]) const;
  // The smallest screen rectangle holding the corners.
  UiRect ScreenRect() const;
  // Where the pivot is on the screen, in pixels.
  Vec2 ScreenPosition() const;
  // Moves the element so its pivot lands on `pixels`.
  void SetScreenPosition(Vec2 pixels);
  // Screen pixels -> own units; false when the element is squashed flat (scale 0).
  bool ScreenToLocal(Vec2 pixels, Vec2& local) const;
  bool ContainsScreenPoint(Vec2 pixels) const;

  // The nearest canvas at or above this element (enabled or not); nullptr outside canvases.
  Canvas* GetCanvas() const;

  // --- for the toolkit
  // The frame a child is placed in: this element's rectangle and its map to the screen.
  struct Frame {
    UiRect rect;
    UiMatrix toScreen;
  };
  // Places this element in `parent` (a layout pass, top-down): updates the scene object's
  // local position and returns this element's frame.
  Frame Place(const Frame& parent);
  // Elements on the same object that the toolkit visits without casting.
  Graphic* GetGraphic() const { return graphic_; }
  LayoutGroup* GetLayoutGroup() const { return layoutGroup_; }
  InputField* GetInputField() const { return inputField_; }
  Canvas* OwnCanvas() const { return canvas_; }
  void Link(Graphic* g) { graphic_ = g, MarkChanged(); }
  void Link(LayoutGroup* g) { layoutGroup_ = g, MarkChanged(); }
  void Link(InputField* f) { inputField_ = f, MarkChanged(); }
  void Link(Canvas* c) { canvas_ = c, MarkChanged(); }
  // A root canvas sets the rectangle of its own element directly.
  void DriveAsCanvasRoot(const Frame& frame);
  void ReleaseCanvasRoot();
  bool IsCanvasRoot() const { return drivenFrame_; }
  // Driven, and nothing has placed it or cached its position since: with the same content
  // version, driving it with the same frame again would change nothing.
  bool DrivenAsLeft() const { return drivenFrame_ && !written_; }
  // The frame DriveAsCanvasRoot gave it (what FrameOf answers while IsCanvasRoot()).
  const Frame& CanvasRootFrame() const { return canvasFrame_; }
  // The size this element has inside `parentRect` with its current anchors.
  Vec2 SizeIn(const UiRect& parentRect) const { return RectIn(parentRect).Size(); }
  // Layout groups place children through this: the fields are set as given and the
  // object's local position follows at the child's Place.
  void SetDriven(Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta, Vec2 anchoredPosition);
  // Grows whenever something drawn for this element may look different: its own fields,
  // and (through MarkChanged) those of the graphic on its object. Moves made through the
  // scene object are not counted here: those show in the object's TransformVersion. Each
  // change is also told to the object's TreeChanges(), so an unchanged canvas skips its check.
  uint32_t ContentVersion() const { return contentVersion_; }
  void MarkChanged() {
    ++contentVersion_;
    if (SceneObject* o = AttachedObject()) o->NoteContentChanged();
  }
  // The graphic's own material, whose property changes count as well (nullptr: none).
  const Material* DrawnMaterial() const { return drawnMaterial_; }
  void MarkChanged(const Material* drawnMaterial) { drawnMaterial_ = drawnMaterial, MarkChanged(); }

  // The frame of any object inside (or outside) a canvas, computed from its ancestors now.
  static Frame FrameOf(const SceneObject* object);
  // The frame of `object` placed in `parent` during a layout pass (with or without a
  // RectTransform of its own).
  static Frame ChildFrame(SceneObject& object, const Frame& parent);

  void OnCreate() override;

 private:
  UiRect RectIn(const UiRect& parentRect) const;
  Vec2 ReferencePoint(const UiRect& parentRect) const;  // where anchoredPosition is measured from
  UiRect ParentRect() const;
  bool IsWorldRoot() const;
  void SyncFromObject() const;  // picks up a move made through the scene object
  void WriteLocalPosition(const UiRect& parentRect);

  // First, side by side: what the EventSystem's record of a canvas reads of every element
  // in every layout pass.
  uint32_t contentVersion_ = 1;
  const Material* drawnMaterial_ = nullptr;
  Graphic* graphic_ = nullptr;
  LayoutGroup* layoutGroup_ = nullptr;
  InputField* inputField_ = nullptr;
  Canvas* canvas_ = nullptr;

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 sizeDelta_{100, 100};
  mutable Vec2 anchoredPosition_;
  mutable Vec2 writtenLocal_;  // the local x, y this element last gave its object
  mutable bool written_ = false;
  bool drivenFrame_ = false;
  Frame canvasFrame_;          // a root canvas's own frame, in screen pixels
};

}  // namespace engine
