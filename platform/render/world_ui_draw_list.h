// What the interface toolkit hands the renderer for its world-space canvases: one panel per
// canvas, whose items are laid out in the canvas's own units (origin at the canvas object's
// position, x right, y up). Panels are kept from frame to frame: each frame the toolkit places
// every visible panel again (cheap), but gives its items only when they changed, so a field of
// health bars of which a few took damage is laid out and turned into triangles a few at a
// time. For every camera whose culling mask has the panel's layer, the renderer places it in
// the world: along the camera's right and up axes (facing the camera) or the object's own.
// Screen canvases are kept in a list of their own the same way (one panel per canvas, of
// which only the order counts; see UiDrawSource::BuildRetainedDrawList).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/vector.h"
#include "platform/render/ui_draw_list.h"

namespace engine {

struct WorldUiPanel {
  Vec3 position;             // world position of the canvas's origin
  Vec2 scale{1, 1};          // world units per canvas unit along x and y, when facing the camera
  Vec3 axisX{1, 0, 0};       // world vector of one canvas unit along x / y, when not facing it
  Vec3 axisY{0, 1, 0};
  bool faceCamera = true;
  int layer = 0;             // the canvas object's layer, matched against culling masks
  int sortOrder = 0;         // lower draws first; equal orders draw far to near
};

class WorldUiDrawList {
 public:
  // A panel kept across frames: its items and what they were made for.
  struct Slot {
    uint64_t key = 0;           // 0: free
    uint64_t stamp = 0;         // the maker's mark of the content the items show
    uint64_t itemsVersion = 0;  // new each time the items are given again, unique over slots
    int64_t frame = -1;         // the last frame the panel was placed in
    UiDrawList items;           // one canvas range
  };
  struct Placed {
    WorldUiPanel panel;
    uint32_t slot;
  };

  // Starts a frame for `source`; a new source starts from nothing (keys are its own).
  void BeginFrame(const void* source);
  // Places the panel of `key` (not 0) this frame. True when its items must be given now,
  // through AddImage / AddText / MutableItems, replacing the old ones: the list has none for
  // `key`, or they were made for another `stamp`. `slotHint` is kept by the caller between
  // frames, so the panel is found without a search; a wrong hint costs a rebuild, never a
  // wrong picture.
  bool BeginPanel(const WorldUiPanel& panel, uint64_t key, uint64_t stamp, uint32_t& slotHint);
  void AddImage(UiImage image) { MutableItems().AddImage(std::move(image)); }
  void AddText(UiText text) { MutableItems().AddText(std::move(text)); }
  // The items of the panel whose BeginPanel returned true last.
  UiDrawList& MutableItems() { return slots_[current_].items; }
  // Drops the panels not placed since BeginFrame.
  void EndFrame();
  void Clear();

  // This frame's panels, in the order they were placed.
  const std::vector<Placed>& Panels() const { return placed_; }
  const Slot& SlotAt(uint32_t slot) const { return slots_[slot]; }
  size_t SlotCount() const { return slots_.size(); }
  // Panels whose items were given this frame.
  int RefilledPanels() const { return refilled_; }
  bool Empty() const { return placed_.empty(); }

 private:
  std::vector<Slot> slots_{1};  // slot 0 is scratch: a caller that adds without asking
  std::vector<uint32_t> free_;
  std::vector<Placed> placed_;
  const void* source_ = nullptr;
  int64_t frame_ = 0;
  uint64_t nextItemsVersion_ = 1;
  uint32_t current_ = 0;
  int refilled_ = 0;
};

}  // namespace engine
