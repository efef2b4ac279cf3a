// A per-side follow camera of the side-by-side layout: tracks its target's x within the
// battlefield's limits, otherwise glides back home.
#pragma once

#include "match/gvar.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_object.h"

class FollowTarget : public engine::Behaviour {
 public:
  static constexpr float kHomeSpeed = 0.07f;
  static constexpr float kHomeSnapDistance = 0.05f;

  // What the camera tracks; an empty (or stale) handle sends it home.
  engine::ObjectHandle target;
  // Share of the remaining distance covered each frame, whatever the frame time.
  float followSpeed = GVar::cameraProjectileFollowSpeed;
  engine::Vec3 startPos;
  float minX = -10 - GVar::additionalPlayAreaLength * 0.5f;
  float maxX = GVar::additionalPlayAreaLength * 0.5f + 10;

  void SetTarget(const engine::SceneObject* object) { target = object ? object->Handle() : engine::ObjectHandle{}; }

  void OnCreate() override;
  void OnUpdate() override;
};
