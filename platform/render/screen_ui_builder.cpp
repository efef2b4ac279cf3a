#include "platform/render/screen_ui_builder.h"

namespace engine {
namespace {

bool Mergeable(const InterfaceBatch& a, const InterfaceBatch& b) {
  return a.texture == b.texture && a.clip == b.clip &&
         (!a.clip || (a.clipX == b.clipX && a.clipY == b.clipY && a.clipWidth == b.clipWidth && a.clipHeight == b.clipHeight));
}

}  // namespace

void ScreenUiBuilder::Forget() {
  for (Cached& c : cache_) c.itemsVersion = 0;
}

void ScreenUiBuilder::Build(const WorldUiDrawList& list, const GlyphAtlas* atlas) {
  rebuilt_ = repainted_ = 0;
  vertices_.clear();
  batches_.clear();
  if (cache_.size() < list.SlotCount()) cache_.resize(list.SlotCount());
  for (const WorldUiDrawList::Placed& placed : list.Panels()) {
    const WorldUiDrawList::Slot& slot = list.SlotAt(placed.slot);
    Cached& c = cache_[placed.slot];
    if (c.itemsVersion != slot.itemsVersion) {
      c.itemsVersion = slot.itemsVersion;
      c.materials.clear();
      tessellator_.RecordMaterials(&c.materials);
      tessellator_.Rebuild(atlas, slot.items, c.vertices, c.batches);
      tessellator_.RecordMaterials(nullptr);
      ++rebuilt_;
    } else {
      bool repainted = false;
      for (UiMaterialSpan& m : c.materials) {
        const UiImage& image = slot.items.Images()[m.image];
        if (image.material->Version() == m.version) continue;
        m.version = image.material->Version();
        UiTessellator::Repaint(image, c.vertices.data() + m.firstVertex, m.vertexCount);
        repainted = true;
      }
      repainted_ += repainted;
    }
    const auto base = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), c.vertices.begin(), c.vertices.end());
    for (InterfaceBatch b : c.batches) {
      if (b.vertexCount == 0) continue;
      b.firstVertex += base;
      if (!batches_.empty() && Mergeable(batches_.back(), b) &&
          batches_.back().firstVertex + batches_.back().vertexCount == b.firstVertex)
        batches_.back().vertexCount += b.vertexCount;
      else
        batches_.push_back(b);
    }
  }
}

}  // namespace engine
