// A list of the watched objects whose placement, layer or body marking changed since the
// last time it was read: a system that mirrors objects elsewhere (physics) reads only
// these instead of polling everything before each query.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/scene_object.h"

namespace engine {

class World;

class TransformWatch {
 public:
  // Joins `world`'s watches (at most kMaxWatches per world); leaves it when destroyed.
  explicit TransformWatch(World& world);
  ~TransformWatch();
  TransformWatch(const TransformWatch&) = delete;
  TransformWatch& operator=(const TransformWatch&) = delete;

  static constexpr int kMaxWatches = 8;

  // From now on, changes of `object` (and, through the hierarchy, moves of its ancestors)
  // are listed. Watching an object queues it once, so its first state is read too.
  void Watch(SceneObject& object);
  void Unwatch(SceneObject& object);
  // Lists the object as changed (for changes the scene cannot see, such as a collider size).
  // It is listed under the layer it is on, so that a reader asking for other layers does
  // not touch it.
  void Queue(SceneObject& object) {
    if (!bit_ || (object.queuedWatches_ & bit_)) return;
    object.queuedWatches_ |= bit_;
    const int layer = object.layer_;
    queued_[layer].push_back(object.Handle());
    queuedLayers_ |= 1u << layer;
  }
  // Hands over the objects changed since they were last handed over, each once: first those
  // whose layer changed, then the others layer by layer, each group in the order listed.
  // Objects freed in the meantime are left out.
  void Take(std::vector<SceneObject*>& out) { Take(out, 0xffffffffu); }
  // The same for the objects listed under the layers of `layerMask` (bit n: layer n), and
  // for every object whose layer changed, whatever layer it is on now (a reader who placed
  // it on its old one must hear of it). The others stay listed for a later call.
  void Take(std::vector<SceneObject*>& out, uint32_t layerMask);
  bool Valid() const { return bit_ != 0; }

  // For SceneObject::SetLayer, after the layer changed: the object is listed for every
  // watch of it among the objects whose layer changed, even when it is listed already (under
  // its old layer, which no longer says where it is).
  static void LayerChanged(SceneObject& object);

 private:
  friend class SceneObject;
  friend class World;
  World* world_;
  uint8_t bit_ = 0;
  uint32_t queuedLayers_ = 0;  // bit n: queued_[n] may hold something
  // By the layer the object was on when it was listed; an entry whose object was handed over
  // since (its bit cleared, through another entry) or freed is passed over.
  std::vector<ObjectHandle> queued_[32];
  std::vector<ObjectHandle> relayered_;  // objects whose layer changed, listed or not before
};

}  // namespace engine
