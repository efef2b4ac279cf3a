// A side's aim guide: draws the predicted flight of the shot being aimed as a sight line, marks
// where it comes down with a line across the lanes and a turning circle, and keeps that landing
// point as the side's aim point, which the volley and the computer opponent read and write.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class LineRenderer;
class MeshRenderer;
}  // namespace engine
class Player;

class AimHelp : public engine::Behaviour {
 public:
  // The path's segments; rays test all but the middle ones.
  static constexpr int kSegments = 19;
  static constexpr int kFirstUntestedSegment = 8;
  static constexpr int kLastUntestedSegment = 15;
  static constexpr float kCircleTurnSpeed = 45;  // degrees per second, about world z
  static constexpr float kGlideTime = 0.05f;

  engine::LineRenderer* sightLine = nullptr;
  // Its first child carries the circle.
  engine::LineRenderer* laneTargetLine = nullptr;
  engine::Vec3 currentAimTargetPoint;
  Player* player = nullptr;
  // Its colour keys are rewritten on every draw.
  engine::Gradient sightBaseGradient;
  engine::Gradient laneBaseGradient;
  bool aimHelpActive = true;
  engine::MeshRenderer* aimCircleSprite = nullptr;
  engine::Vec3 currentTargetDestination;
  float lerpTimer = 0;
  int64_t previousFrame = 0;

  void OnCreate() override;
  void OnUpdate() override;

  // A shot from startPos along aimDirectionNormalized (x along the battlefield, y up) at
  // `velocity`; startPos.z is not used.
  void DrawAimHelp(engine::Vec3 startPos, engine::Vec2 aimDirectionNormalized, float velocity);
  void DisableAimHelp();
  // The drawn path of the last draw, at z = 0.
  const std::vector<engine::Vec3>& PathPoints() const { return points_; }

 private:
  void SimulatePathNew(engine::Vec2 start, engine::Vec2 direction, float velocity);
  bool SelectedFloorHasReadyShooter() const;

  std::vector<engine::Vec3> points_;
};
