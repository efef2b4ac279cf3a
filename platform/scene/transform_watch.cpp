#include "platform/scene/transform_watch.h"

#include <bit>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace engine {

TransformWatch::TransformWatch(World& world) : world_(&world) {
  for (int i = 0; i < kMaxWatches; ++i)
    if (!world.watches_[i]) {
      world.watches_[i] = this;
      bit_ = static_cast<uint8_t>(1u << i);
      return;
    }
  Log::Error("A world can have at most 8 transform watches; this one sees nothing");
}

TransformWatch::~TransformWatch() {
  if (!bit_ || !world_) return;
  for (int i = 0; i < kMaxWatches; ++i)
    if (world_->watches_[i] == this) world_->watches_[i] = nullptr;
  // Objects keep the bit; a later watch in this slot starts from a clean queue and only
  // receives objects it watches itself, because Watch() re-queues them.
  const auto forget = [this](const std::vector<ObjectHandle>& list) {
    for (ObjectHandle h : list)
      if (SceneObject* o = world_->Resolve(h)) o->queuedWatches_ &= static_cast<uint8_t>(~bit_);
  };
  for (const auto& list : queued_) forget(list);
  forget(relayered_);
}

void TransformWatch::Watch(SceneObject& object) {
  if (!bit_) return;
  object.watches_ |= bit_;
  // Moves of its ancestors must walk down to it.
  object.watchesBelow_ |= bit_;
  object.SpreadWatchesUp();
  Queue(object);
}

void TransformWatch::Unwatch(SceneObject& object) {
  object.watches_ &= static_cast<uint8_t>(~bit_);
  object.RefreshWatchesBelow();
}

void TransformWatch::Take(std::vector<SceneObject*>& out, uint32_t layerMask) {
  out.clear();
  // A listed object has one entry that stands: the last in relayered_ if its layer changed
  // since it was listed, else the one under the layer it is on. It may have stale ones
  // under layers it left, and an object handed over through one entry is passed over at
  // the others; so is a freed one.
  const auto hand = [this, &out](std::vector<ObjectHandle>& list, int layer) {
    for (ObjectHandle h : list) {
      SceneObject* o = world_->Resolve(h);
      if (!o || !(o->queuedWatches_ & bit_) || (layer >= 0 && o->layer_ != layer)) continue;
      o->queuedWatches_ &= static_cast<uint8_t>(~bit_);
      out.push_back(o);
    }
    list.clear();
  };
  // First, whatever the mask: an object that left a layer is handed over wherever it is now.
  hand(relayered_, -1);
  for (uint32_t due = queuedLayers_ & layerMask; due != 0; due &= due - 1) {
    const int layer = std::countr_zero(due);
    hand(queued_[layer], layer);
  }
  queuedLayers_ &= ~layerMask;
}

void TransformWatch::LayerChanged(SceneObject& object) {
  World& world = *object.world_;
  // The watches listing it too: one that stopped watching it still hands it over once.
  for (unsigned bits = object.watches_ | object.queuedWatches_; bits; bits &= bits - 1)
    if (TransformWatch* w = world.watches_[std::countr_zero(bits)]) {
      object.queuedWatches_ |= w->bit_;
      w->relayered_.push_back(object.Handle());
    }
}

}  // namespace engine
