/*
 * Counts nested holds on the world; the destructor reaching zero wakes the held objects.
 */
#include "platform/scene/hook_hold.h"

#include "platform/scene/world.h"

namespace engine {

HookHold::HookHold(World& world) : world_(&world) { ++world.hookHolds_; }

HookHold::~HookHold() {
  if (--world_->hookHolds_ == 0) world_->WakeHeldObjects();
}

}  // namespace engine
