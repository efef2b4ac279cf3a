#include "platform/scene/transform_watch.h"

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
  for (ObjectHandle h : queued_)
    if (SceneObject* o = world_->Resolve(h)) o->queuedWatches_ &= static_cast<uint8_t>(~bit_);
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

void TransformWatch::Take(std::vector<SceneObject*>& out) {
  out.clear();
  for (ObjectHandle h : queued_) {
    SceneObject* o = world_->Resolve(h);
    if (!o) continue;
    o->queuedWatches_ &= static_cast<uint8_t>(~bit_);
    out.push_back(o);
  }
  queued_.clear();
}

}  // namespace engine
