/*
 * Sizes and positions the children of a row, column or grid. An Arrange gathers them with
 * CollectChildren, returns early when there are none, and hands each child a top-left corner and a
 * size through PlaceChild. The arithmetic runs y down from the top edge; PlaceChild turns that
 * into anchored positions, where y runs up. Results are stored in the child's RectTransform and
 * its scene object moves only at the child's next Place, so Arrange has to come first.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_element.h"

namespace engine {

void LayoutGroup::OnCreate() { RectTransform::Ensure(Object())->Link(this); }

void LayoutGroup::CollectChildren(std::vector<RectTransform*>& out) const {
  for (SceneObject* c : Object().Children()) {
    if (!c->ActiveSelf()) continue;
    auto* rt = c->GetBehaviour<RectTransform>();
    if (!rt) continue;
    if (auto* le = c->GetBehaviour<LayoutElement>(); le && le->Enabled() && le->IgnoreLayout()) continue;
    out.push_back(rt);
  }
}

Vec2 LayoutGroup::PreferredSizeOf(const RectTransform& child, const UiRect& parentRect) {
  // Each later source overrides the earlier one, LayoutElement per axis. Current size 100 x 100,
  // graphic 80 x 20 and an element with width 120, height -1 give 120 x 20; a preferred 0 counts
  // as set.
  Vec2 size = child.SizeIn(parentRect);
  if (Graphic* g = child.GetGraphic(); g && g->Enabled()) size = g->PreferredSize();
  if (auto* le = child.Object().GetBehaviour<LayoutElement>(); le && le->Enabled()) {
    if (le->PreferredWidth() >= 0) size.x = le->PreferredWidth();
    if (le->PreferredHeight() >= 0) size.y = le->PreferredHeight();
  }
  return size;
}

Vec2 LayoutGroup::AlignmentFactors(UiTextAnchor a) {
  // Needs the enumerators in reading order, three to a row from the top left: value 5 gives column
  // 2, row 1, so (1, 0.5).
  int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

void LayoutGroup::PlaceChild(RectTransform& child, Vec2 topLeft, Vec2 size) {
  Vec2 p = child.Pivot();
  // With both anchors on the parent's top-left corner the size delta is the whole size. The
  // anchored position is the pivot's: topLeft (10, 20), size (100, 40) and pivot (0.5, 0.5) give
  // (60, -40).
  child.SetDriven({0, 1}, {0, 1}, size, {topLeft.x + p.x * size.x, -(topLeft.y + (1 - p.y) * size.y)});
}

void HorizontalOrVerticalLayoutGroup::Arrange(const UiRect& rect) {
  std::vector<RectTransform*> children;
  CollectChildren(children);
  if (children.empty()) return;
  const UiPadding pad = Padding();
  const Vec2 align = AlignmentFactors(ChildAlignment());
  const float n = static_cast<float>(children.size());
  // Work in (main, cross) pairs; convert at the end.
  const float innerMain = vertical_ ? rect.height - pad.top - pad.bottom : rect.width - pad.left - pad.right;
  const float innerCross = vertical_ ? rect.width - pad.left - pad.right : rect.height - pad.top - pad.bottom;
  const float padMain = vertical_ ? pad.top : pad.left;
  const float padCross = vertical_ ? pad.left : pad.top;
  const float alignMain = vertical_ ? align.y : align.x;
  const float alignCross = vertical_ ? align.x : align.y;
  const bool controlMain = vertical_ ? controlHeight_ : controlWidth_;
  const bool controlCross = vertical_ ? controlWidth_ : controlHeight_;
  const bool expandMain = vertical_ ? expandHeight_ : expandWidth_;
  const bool expandCross = vertical_ ? expandWidth_ : expandHeight_;
  // Three children with spacing 10 in 320 get (320 - 20) / 3 = 100 each. The early return above
  // keeps n from being 0.
  const float share = std::max(0.0f, (innerMain - spacing_ * (n - 1)) / n);

  struct Item {
    float main, cross, slot;
  };
  std::vector<Item> items;
  float total = 0;
  for (RectTransform* c : children) {
    Vec2 pref = PreferredSizeOf(*c, rect);
    Vec2 cur = c->SizeIn(rect);
    float prefMain = vertical_ ? pref.y : pref.x, prefCross = vertical_ ? pref.x : pref.y;
    float curMain = vertical_ ? cur.y : cur.x, curCross = vertical_ ? cur.x : cur.y;
    Item it;
    it.main = controlMain ? (expandMain ? share : prefMain) : curMain;
    // The slot is the room reserved for a child. An uncontrolled child of 60 with a share of 100
    // is aligned inside a slot of 100; one of 150 keeps 150, so the total can exceed the room.
    it.slot = !controlMain && expandMain ? std::max(it.main, share) : it.main;
    it.cross = controlCross ? (expandCross ? innerCross : prefCross) : curCross;
    total += it.slot;
    items.push_back(it);
  }
  total += spacing_ * (n - 1);
  // Only spare room is shared out by alignment: overflowing children start at the padding and run
  // past the far end.
  float pos = padMain + std::max(0.0f, innerMain - total) * alignMain;
  for (size_t i = 0; i < children.size(); ++i) {
    const Item& it = items[i];
    float main = pos + (it.slot - it.main) * alignMain;
    float cross = padCross + (innerCross - it.cross) * alignCross;
    if (vertical_)
      PlaceChild(*children[i], {cross, main}, {it.cross, it.main});
    else
      PlaceChild(*children[i], {main, cross}, {it.main, it.cross});
    pos += it.slot + spacing_;
  }
}

void GridLayoutGroup::Arrange(const UiRect& rect) {
  std::vector<RectTransform*> children;
  CollectChildren(children);
  if (children.empty()) return;
  const int n = static_cast<int>(children.size());
  const UiPadding pad = Padding();
  const Vec2 inner{rect.width - pad.left - pad.right, rect.height - pad.top - pad.bottom};
  const Vec2 step = cellSize_ + spacing_;
  // k cells take k steps less one spacing, so a spacing is added to the room: 320 with cells of
  // 100 and spacing 10 gives 330 / 110 = 3. The small addend keeps rounding from losing a cell
  // that just fits.
  auto fit = [](float room, float spacing, float stepSize) {
    if (stepSize <= 0) return 1;
    return std::max(1, static_cast<int>(std::floor((room + spacing + 0.001f) / stepSize)));
  };
  int cols, rows;
  switch (constraint_) {
    case Constraint::FixedColumnCount:
      cols = constraintCount_;
      rows = (n + cols - 1) / cols;
      break;
    case Constraint::FixedRowCount:
      rows = constraintCount_;
      cols = (n + rows - 1) / rows;
      break;
    case Constraint::Flexible:
    default:
      if (axis_ == Axis::Horizontal) {
        cols = fit(inner.x, spacing_.x, step.x);
        rows = (n + cols - 1) / cols;
      } else {
        rows = fit(inner.y, spacing_.y, step.y);
        cols = (n + rows - 1) / rows;
      }
      break;
  }
  // The block actually filled: a short last row does not shift the others.
  int usedCols = axis_ == Axis::Horizontal ? std::min(cols, n) : (n + rows - 1) / rows;
  int usedRows = axis_ == Axis::Horizontal ? (n + cols - 1) / cols : std::min(rows, n);
  Vec2 block{static_cast<float>(usedCols) * cellSize_.x + static_cast<float>(usedCols - 1) * spacing_.x,
             static_cast<float>(usedRows) * cellSize_.y + static_cast<float>(usedRows - 1) * spacing_.y};
  Vec2 align = AlignmentFactors(ChildAlignment());
  // Not clamped: a centred block of 300 in a room of 200 starts 50 before the padding edge.
  Vec2 start{pad.left + (inner.x - block.x) * align.x, pad.top + (inner.y - block.y) * align.y};
  bool right = corner_ == Corner::UpperRight || corner_ == Corner::LowerRight;
  bool lower = corner_ == Corner::LowerLeft || corner_ == Corner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int col = axis_ == Axis::Horizontal ? i % cols : i / rows;
    int row = axis_ == Axis::Horizontal ? i / cols : i % rows;
    // Mirrored within the used block, so a short last line stays on the start corner's side.
    if (right) col = usedCols - 1 - col;
    if (lower) row = usedRows - 1 - row;
    PlaceChild(*children[static_cast<size_t>(i)],
               {start.x + static_cast<float>(col) * step.x, start.y + static_cast<float>(row) * step.y}, cellSize_);
  }
}

}  // namespace engine
