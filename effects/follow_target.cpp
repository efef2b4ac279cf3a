/*
 * Records a home position at creation, then each frame moves the object a fixed share of the way
 * to its clamped target or back home.
 */
#include "effects/follow_target.h"

#include <algorithm>

#include "platform/scene/world.h"

void FollowTarget::OnCreate() {
  // The first child watches side 0's end of the widened field, the other side 1's.
  const float outward = Object().SiblingIndex() == 0 ? -0.5f : 0.5f;
  startPos = Object().Position() + engine::Vec3{outward * GVar::additionalPlayAreaLength, 0, 0};
  Object().SetPosition(startPos);
}

void FollowTarget::OnUpdate() {
  const engine::Vec3 position = Object().Position();
  if (const engine::SceneObject* t = GetWorld().Resolve(target)) {
    const engine::Vec3 goal{std::clamp(t->Position().x, minX, maxX), startPos.y, startPos.z};
    Object().SetPosition(position + (goal - position) * followSpeed);
    return;
  }
  engine::Vec3 next = position + (startPos - position) * kHomeSpeed;
  // Closing 7% of the gap each frame never quite arrives, so a remainder under 0.05 snaps to
  // startPos.
  if ((next - startPos).Length() < kHomeSnapDistance) next = startPos;
  Object().SetPosition(next);
}
