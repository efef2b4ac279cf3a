// What the interface toolkit hands the renderer each frame: image quads and text runs in
// screen pixels (origin bottom-left, y up), back to front, grouped by canvas.
//
// The toolkit implements UiDrawSource on its interface system; in its render phase the
// renderer finds that system (`world.FindSystem<UiDrawSource>()`), asks it first for its
// kept canvases (BuildRetainedDrawList) and, from a source that keeps none, clears the list,
// asks the source to fill it, and draws it over every camera: canvases by ascending sort order
// (equal orders keep the order they were begun in), items within a canvas in the order
// they were added. Nothing here refers to scene objects, so a list may outlive them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/vector.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"

namespace engine {

enum class UiImageType : uint8_t {
  Simple,  // the sprite stretched over the quad
  Sliced,  // 9-sliced by the sprite's border
  Filled,  // only the share `fillAmount` is shown, by fillMethod / fillOrigin
};

enum class UiFillMethod : uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// Where the fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial90: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (the corner it turns about).
// Radial180: 0 bottom, 1 left, 2 top, 3 right (the edge it turns about).
// Radial360: 0 bottom, 1 right, 2 top, 3 left (where the sweep begins).
using UiFillOrigin = int;

// Corners of a rectangle after rotation and scale, in screen pixels, in this order:
// bottom-left, top-left, top-right, bottom-right of the unrotated rectangle.
struct UiQuad {
  Vec2 corners[4];
};

// Scissor in screen pixels; items outside are cut. Disabled by default.
struct UiClip {
  bool enabled = false;
  Vec2 min, max;
};

struct UiImage {
  UiQuad quad;
  Color color = Color::White();
  std::shared_ptr<const Sprite> sprite;      // null: a plain colour rectangle
  std::shared_ptr<const Material> material;  // null: the default interface material; else its
                                             // "_Cooldown", "_ColorOn", "_FlashColor" and
                                             // "_FlashAmount" are honoured (see Material)
  UiImageType type = UiImageType::Simple;
  UiFillMethod fillMethod = UiFillMethod::Horizontal;
  UiFillOrigin fillOrigin = 0;
  float fillAmount = 1;       // 0..1, only for Filled
  bool fillClockwise = true;  // radial fills
  // Screen pixels per sprite pixel for the borders of a Sliced image (the canvas scale
  // factor divided by the sprite's pixels-per-unit ratio to the reference, usually 1 × scale).
  float borderScale = 1;
  UiClip clip;
};

// One stretch of text in a single size; the toolkit splits rich-text tags into runs.
// Text may hold '\n' (a line break); runs continue on the same line otherwise.
struct UiTextRun {
  std::u32string text;
  float fontSize = 14;  // screen pixels (the canvas scale already applied)
  Color color = Color::White();
};

enum class UiTextAnchor : uint8_t {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
enum class UiHorizontalOverflow : uint8_t { Wrap, Overflow };  // wrap at the rect's width, or run past it
enum class UiVerticalOverflow : uint8_t { Truncate, Overflow };  // drop lines below the rect, or draw them

struct UiText {
  UiQuad quad;               // the text rectangle; text follows its rotation
  std::vector<UiTextRun> runs;
  float fontSize = 14;       // screen pixels: the size of a line without runs (line height base)
  UiTextAnchor alignment = UiTextAnchor::UpperLeft;
  UiHorizontalOverflow horizontalOverflow = UiHorizontalOverflow::Wrap;
  UiVerticalOverflow verticalOverflow = UiVerticalOverflow::Truncate;
  float lineSpacing = 1;     // multiple of the line height
  UiClip clip;
};

class UiDrawList {
 public:
  enum class ItemKind : uint8_t { Image, Text };
  struct Item {
    ItemKind kind;
    uint32_t index;  // into Images() or Texts()
  };
  struct CanvasRange {
    int sortOrder;
    uint32_t firstItem;
    uint32_t itemCount;
  };

  // Texts stay in their slots, runs and all, for the next fill (see NextText).
  void Clear() {
    images_.clear();
    textCount_ = 0;
    items_.clear();
    canvases_.clear();
  }
  // Starts a canvas; items added after it belong to it. Items added before any canvas go to
  // an implicit canvas of sort order 0.
  void BeginCanvas(int sortOrder) { canvases_.push_back({sortOrder, static_cast<uint32_t>(items_.size()), 0}); }
  void AddImage(UiImage image) {
    Touch();
    items_.push_back({ItemKind::Image, static_cast<uint32_t>(images_.size())});
    images_.push_back(std::move(image));
  }
  void AddText(UiText text) { NextText() = std::move(text); }
  // The next text item, to fill in place: a slot kept from before the last Clear, every field
  // at its default but `runs`, which still holds the slot's old runs. Resizing them and
  // assigning their texts reuses their storage, so a label laid out again as often as it
  // changes allocates nothing.
  UiText& NextText() {
    Touch();
    items_.push_back({ItemKind::Text, static_cast<uint32_t>(textCount_)});
    if (textCount_ == texts_.size()) texts_.emplace_back();
    UiText& text = texts_[textCount_++];
    std::vector<UiTextRun> runs = std::move(text.runs);
    text = UiText{};
    text.runs = std::move(runs);
    return text;
  }

  const std::vector<UiImage>& Images() const { return images_; }
  std::span<const UiText> Texts() const { return {texts_.data(), textCount_}; }
  const std::vector<Item>& Items() const { return items_; }
  const std::vector<CanvasRange>& Canvases() const { return canvases_; }
  bool Empty() const { return items_.empty(); }

 private:
  void Touch() {
    if (canvases_.empty()) BeginCanvas(0);
    ++canvases_.back().itemCount;
  }
  std::vector<UiImage> images_;
  std::vector<UiText> texts_;  // the first textCount_ are this list's
  size_t textCount_ = 0;
  std::vector<Item> items_;
  std::vector<CanvasRange> canvases_;
};

class WorldUiDrawList;

// Implemented by the interface toolkit's system. `screenWidth` / `screenHeight` are the
// pixel size of the frame being drawn. The world-space list is asked for first, before the
// cameras draw; the screen list after them.
class UiDrawSource {
 public:
  virtual ~UiDrawSource() = default;
  virtual void BuildDrawList(UiDrawList& list, int screenWidth, int screenHeight) = 0;
  // The screen canvases kept from frame to frame, one panel per canvas in drawing order (of
  // the panel only its sort order is used): a canvas that did not change is placed again
  // without its items, and the renderer draws the triangles it kept for it. False when the
  // source keeps nothing; the renderer then asks BuildDrawList for everything.
  virtual bool BuildRetainedDrawList(WorldUiDrawList& /*list*/, int /*screenWidth*/, int /*screenHeight*/) {
    return false;
  }
  virtual void BuildWorldDrawList(WorldUiDrawList& /*list*/) {}
};

}  // namespace engine
