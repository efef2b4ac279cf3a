// Layout groups place the active children of their object (those with a RectTransform and
// not ignoring layout) in sibling order: in a row, a column or a grid. They run in every
// layout pass, before the children are placed, and drive the children's anchors (top-left),
// sizes (when they control them) and anchored positions.
#pragma once

#include <vector>

#include "platform/render/ui_draw_list.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine {

struct UiPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Behaviour {
 public:
  UiPadding Padding() const { return padding_; }
  void SetPadding(UiPadding p) { padding_ = p; }
  UiTextAnchor ChildAlignment() const { return alignment_; }
  void SetChildAlignment(UiTextAnchor a) { alignment_ = a; }

  // Places the children inside `rect` (the group's own rectangle, own units).
  virtual void Arrange(const UiRect& rect) = 0;

  void OnCreate() override;

  // The children a group places, in order.
  void CollectChildren(std::vector<RectTransform*>& out) const;
  // What a child would like to be (LayoutElement, then its graphic, then its current size).
  static Vec2 PreferredSizeOf(const RectTransform& child, const UiRect& parentRect);
  // Horizontal (0, 0.5, 1) and vertical-from-top (0, 0.5, 1) share of the alignment.
  static Vec2 AlignmentFactors(UiTextAnchor a);
  // Puts a child at `topLeft` (from the parent rectangle's top-left corner, y downwards)
  // with `size`.
  static void PlaceChild(RectTransform& child, Vec2 topLeft, Vec2 size);

 protected:
  LayoutGroup() = default;

 private:
  UiPadding padding_;
  UiTextAnchor alignment_ = UiTextAnchor::UpperLeft;
};

// Row (horizontal) or column (vertical) of children with spacing between them.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float Spacing() const { return spacing_; }
  void SetSpacing(float s) { spacing_ = s; }
  // With control, the group sets the children's sizes: their preferred size, or with force
  // expand an equal share of the room (main axis) / the full room (cross axis). Without it
  // children keep their sizes; force expand then spreads them over the room.
  bool ChildControlWidth() const { return controlWidth_; }
  bool ChildControlHeight() const { return controlHeight_; }
  void SetChildControlSize(bool width, bool height) { controlWidth_ = width, controlHeight_ = height; }
  bool ChildForceExpandWidth() const { return expandWidth_; }
  bool ChildForceExpandHeight() const { return expandHeight_; }
  void SetChildForceExpand(bool width, bool height) { expandWidth_ = width, expandHeight_ = height; }

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  void Arrange(const UiRect& rect) override;

 private:
  bool vertical_;
  float spacing_ = 0;
  bool controlWidth_ = false, controlHeight_ = false;
  bool expandWidth_ = false, expandHeight_ = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Children in cells of one size, filled row by row (or column by column) from a corner.
class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vec2 CellSize() const { return cellSize_; }
  void SetCellSize(Vec2 s) { cellSize_ = s; }
  Vec2 Spacing() const { return spacing_; }
  void SetSpacing(Vec2 s) { spacing_ = s; }
  Corner StartCorner() const { return corner_; }
  void SetStartCorner(Corner c) { corner_ = c; }
  Axis StartAxis() const { return axis_; }
  void SetStartAxis(Axis a) { axis_ = a; }
  Constraint GetConstraint() const { return constraint_; }
  // Counts below 1 are taken as 1.
  void SetConstraint(Constraint c, int count = 1) { constraint_ = c, constraintCount_ = count < 1 ? 1 : count; }
  int ConstraintCount() const { return constraintCount_; }

  void Arrange(const UiRect& rect) override;

 private:
  Vec2 cellSize_{100, 100};
  Vec2 spacing_{0, 0};
  Corner corner_ = Corner::UpperLeft;
  Axis axis_ = Axis::Horizontal;
  Constraint constraint_ = Constraint::Flexible;
  int constraintCount_ = 2;
};

}  // namespace engine
