/*
 * Turns a retained list of canvases into one joined vertex stream, keeping a cache entry per list
 * slot. Build compares versions to choose between tessellating a slot, repainting the vertices of
 * changed materials, and leaving it alone. If the slots and versions match the previous order, the
 * joined stream is patched in place; otherwise Concatenate joins it again from the cache.
 */
#include "platform/render/screen_ui_builder.h"

namespace engine {
namespace {

bool Mergeable(const InterfaceBatch& a, const InterfaceBatch& b) {
  return a.texture == b.texture && a.clip == b.clip &&
         (!a.clip || (a.clipX == b.clipX && a.clipY == b.clipY && a.clipWidth == b.clipWidth && a.clipHeight == b.clipHeight));
}

}  // namespace

// Drop also empties order_, so Unchanged fails for a non-empty list and the stream is joined
// again.
void ScreenUiBuilder::Forget() {
  for (Cached& c : cache_) c.itemsVersion = 0;
  Drop();
}

void ScreenUiBuilder::Clear() {
  cache_ = {};
  Drop();
}

void ScreenUiBuilder::Drop() {
  order_.clear();
  vertices_.clear();
  batches_.clear();
}

bool ScreenUiBuilder::Unchanged(const WorldUiDrawList& list) const {
  const auto& panels = list.Panels();
  if (panels.size() != order_.size()) return false;
  for (size_t i = 0; i < panels.size(); ++i)
    if (panels[i].slot != order_[i].slot || list.SlotAt(panels[i].slot).itemsVersion != order_[i].itemsVersion)
      return false;
  return true;
}

void ScreenUiBuilder::Build(const WorldUiDrawList& list, const GlyphAtlas* atlas) {
  rebuilt_ = repainted_ = 0;
  if (cache_.size() < list.SlotCount()) cache_.resize(list.SlotCount());
  // Taken before the loop, while order_ still describes what vertices_ holds; true means panel i
  // is also order_[i].
  const bool keep = Unchanged(list);
  for (size_t i = 0; i < list.Panels().size(); ++i) {
    const uint32_t slotIndex = list.Panels()[i].slot;
    const WorldUiDrawList::Slot& slot = list.SlotAt(slotIndex);
    Cached& c = cache_[slotIndex];
    if (c.itemsVersion != slot.itemsVersion) {
      c.itemsVersion = slot.itemsVersion;
      c.materials.clear();
      tessellator_.RecordMaterials(&c.materials);
      tessellator_.Rebuild(atlas, slot.items, c.vertices, c.batches);
      tessellator_.RecordMaterials(nullptr);
      ++rebuilt_;
      continue;
    }
    bool repainted = false;
    for (UiMaterialSpan& m : c.materials) {
      const UiImage& image = slot.items.Images()[m.image];
      if (image.material->Version() == m.version) continue;
      m.version = image.material->Version();
      UiTessellator::Repaint(image, c.vertices.data() + m.firstVertex, m.vertexCount);
      // The joined stream holds its own copy: with base 400 and firstVertex 8, painting starts at
      // 408. Without keep, Concatenate copies the repainted cache instead.
      if (keep) UiTessellator::Repaint(image, vertices_.data() + order_[i].base + m.firstVertex, m.vertexCount);
      repainted = true;
    }
    repainted_ += repainted;
  }
  if (!keep) Concatenate(list);
}

void ScreenUiBuilder::Concatenate(const WorldUiDrawList& list) {
  vertices_.clear();
  batches_.clear();
  order_.clear();
  for (const WorldUiDrawList::Placed& placed : list.Panels()) {
    const Cached& c = cache_[placed.slot];
    const auto base = static_cast<uint32_t>(vertices_.size());
    order_.push_back({placed.slot, c.itemsVersion, base});
    vertices_.insert(vertices_.end(), c.vertices.begin(), c.vertices.end());
    for (InterfaceBatch b : c.batches) {
      if (b.vertexCount == 0) continue;
      b.firstVertex += base;
      // A batch is one unbroken range, so 0–11 followed by 12–17 becomes 18 vertices, but a gap
      // starts a new batch.
      if (!batches_.empty() && Mergeable(batches_.back(), b) &&
          batches_.back().firstVertex + batches_.back().vertexCount == b.firstVertex)
        batches_.back().vertexCount += b.vertexCount;
      else
        batches_.push_back(b);
    }
  }
}

}  // namespace engine
