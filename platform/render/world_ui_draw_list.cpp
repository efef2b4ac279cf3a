/*
 * Matches each placed panel to a kept slot through the caller's hint. Items are requested only for
 * a new slot or a changed stamp. EndFrame then frees the slots whose frame number fell behind
 * BeginFrame's.
 */
#include "platform/render/world_ui_draw_list.h"

namespace engine {

void WorldUiDrawList::BeginFrame(const void* source) {
  if (source != source_) Clear();
  source_ = source;
  ++frame_;
  placed_.clear();
  refilled_ = 0;
  current_ = 0;
  slots_[0].items.Clear();
}

bool WorldUiDrawList::BeginPanel(const WorldUiPanel& panel, uint64_t key, uint64_t stamp, uint32_t& slotHint) {
  uint32_t index = slotHint;
  bool fresh = false;
  // The frame test gives a key placed twice in one frame a second slot.
  if (key == 0 || index == 0 || index >= slots_.size() || slots_[index].key != key || slots_[index].frame == frame_) {
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slotHint = index;
    fresh = true;
  }
  Slot& s = slots_[index];
  s.key = key;
  s.frame = frame_;
  placed_.push_back({panel, index});
  // A recycled slot may still hold an equal stamp though its items were cleared.
  if (!fresh && s.stamp == stamp) return false;
  s.stamp = stamp;
  s.itemsVersion = nextItemsVersion_++;
  s.items.Clear();
  s.items.BeginCanvas(panel.sortOrder);
  current_ = index;
  ++refilled_;
  return true;
}

void WorldUiDrawList::EndFrame() {
  for (uint32_t i = 1; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (s.key == 0 || s.frame == frame_) continue;
    // Let go of the sprites and materials a panel that is gone still holds.
    s.key = 0;
    s.items.Clear();
    free_.push_back(i);
  }
  current_ = 0;
}

void WorldUiDrawList::Clear() {
  // The version counter is not reset, so versions stay unique across clears.
  slots_.resize(1);
  slots_[0] = {};
  free_.clear();
  placed_.clear();
  refilled_ = 0;
  current_ = 0;
}

}  // namespace engine
