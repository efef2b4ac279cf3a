// The closed-form ballistics every shooter shares: the launch direction that reaches a point,
// the flight time to a drop, a shot's scatter, where a walking unit will be when the shot lands,
// and the aim points of a castle volley around the side's aim point. Angles are in radians.
#pragma once

#include <vector>

#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

class Player;
class Unit;

class TrajectoryTools : public engine::Behaviour {
 public:
  // Both map [0, 1] to a factor; set from content by the scene.
  // A uniform draw in [0, 1] to the scatter's length.
  engine::Curve accuracySpreadCurve = engine::Curve::Linear(0, 0, 1, 1);
  // Horizontal shooting distance / maxProjectileSpreadDistance to a scatter factor.
  engine::Curve accuracyDistanceCurve = engine::Curve::Linear(0, 0, 1, 1);

  void OnCreate() override;
  void OnDestroy() override;

  // The scene's component (through Tools), or null.
  static TrajectoryTools* Current();

  // A unit vector whose horizontal part points from start to end. Out of reach, the flattest arc
  // of maximum reach toward the target (it falls short).
  static engine::Vec3 CalculateShootingDirection(engine::Vec3 startPos, engine::Vec3 endPos, float velocity,
                                                 bool useLowTrajectoryAngle);
  // Flatter than 45 degrees.
  static bool UseLowTrajectoryAngle(engine::Vec3 origDir);
  // Seconds until a shot launched along origDirNormalized comes down yDist below its launch
  // height (negative: above).
  static float CalculateProjectileFlyTime(engine::Vec3 origDirNormalized, float velocity, float yDist);
  // The displacement (not the position) the unit covers in `time`.
  static engine::Vec3 CalculateUnitFuturePosition(const Unit& unit, float time);
  static float CalculateUnitLengthFromRay(engine::Vec3 unitRootPos, engine::Vec3 raycastHitPos);
  // Where to aim so that a shot from startPos meets the unit: one prediction step.
  static engine::Vec3 EstimateUnitFuturePosition(engine::Vec3 startPos, const Unit& unit, float velocity, bool useLow);
  // A random horizontal scatter offset; three draws, always in the same order.
  static engine::Vec3 CalculateProjectileSpread();
  // The aim points of a castle volley whose aim point lies on the ground; never empty.
  static std::vector<engine::Vec3> FindAllPotentialTargets(const Player& player, engine::Vec3 origDir, float velocity,
                                                           float yDist);
  // The same into `out`, which keeps its capacity (a volley's aim points, reused shot after shot).
  static void FindAllPotentialTargets(const Player& player, engine::Vec3 origDir, float velocity, float yDist,
                                      std::vector<engine::Vec3>& out);
};
