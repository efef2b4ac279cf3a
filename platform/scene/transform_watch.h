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
  void Queue(SceneObject& object) {
    if (!bit_ || (object.queuedWatches_ & bit_)) return;
    object.queuedWatches_ |= bit_;
    queued_.push_back(object.Handle());
  }
  // Hands over the objects changed since the last call, each once; objects freed in the
  // meantime are left out.
  void Take(std::vector<SceneObject*>& out);
  bool Valid() const { return bit_ != 0; }

 private:
  friend class SceneObject;
  friend class World;
  World* world_;
  uint8_t bit_ = 0;
  std::vector<ObjectHandle> queued_;
};

}  // namespace engine
