#include "ballistics/trajectory_tools.h"

#include <array>
#include <cmath>

#include "ballistics/aim_help.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"
#include "units/unit.h"

using engine::Vec3;

namespace {

constexpr float kGravity = -GVar::projectileGravity;  // positive, downward
constexpr float kHalfPi = 1.57079632679f;

// Sweep hits beyond this are not reported; a volley's area holds far fewer colliders.
std::array<engine::RaycastHit, Tools::kOverlapBufferSize> sweepHits;

}  // namespace

void TrajectoryTools::OnCreate() {
  if (Tools::instance && !Tools::instance->trajectoryTools) Tools::instance->trajectoryTools = this;
}

void TrajectoryTools::OnDestroy() {
  if (Tools::instance && Tools::instance->trajectoryTools == this) Tools::instance->trajectoryTools = nullptr;
}

TrajectoryTools* TrajectoryTools::Current() { return Tools::instance ? Tools::instance->trajectoryTools : nullptr; }

Vec3 TrajectoryTools::CalculateShootingDirection(Vec3 startPos, Vec3 endPos, float velocity, bool useLowTrajectoryAngle) {
  const float dx = endPos.x - startPos.x;
  const float dz = endPos.z - startPos.z;
  const float dy = endPos.y - startPos.y;
  float r = std::sqrt(dx * dx + dz * dz);
  const float v2 = velocity * velocity;
  if (!(velocity > 0) || !std::isfinite(velocity)) {
    engine::Log::Warning("CalculateShootingDirection: launch speed must be above 0; aiming flat");
    return r > 0 ? Vec3{dx / r, 0, dz / r} : Vec3::Right();
  }
  float d = v2 * v2 - kGravity * (kGravity * r * r + 2 * dy * v2);
  float theta = 0;
  if (d <= 0) {
    // Out of reach: the farthest reachable distance toward the target, one (flat) solution.
    const float reach = (v2 * v2 / kGravity - 2 * dy * v2) / kGravity;
    d = 0;
    if (reach > 0) {
      const float farthest = std::sqrt(reach);
      theta = std::atan(v2 / (kGravity * farthest));
    } else {
      // Higher than the shot can climb at all: the steepest useful arc.
      theta = kHalfPi * 0.5f;
    }
  } else if (r <= 0) {
    // Straight above or below the start.
    theta = useLowTrajectoryAngle && dy < 0 ? -kHalfPi : kHalfPi;
  } else {
    const float root = std::sqrt(d);
    theta = std::atan((useLowTrajectoryAngle ? v2 - root : v2 + root) / (kGravity * r));
  }
  const float c = std::cos(theta);
  const Vec3 heading = r > 0 ? Vec3{dx / r, 0, dz / r} : Vec3::Right();
  return {c * heading.x, std::sin(theta), c * heading.z};
}

bool TrajectoryTools::UseLowTrajectoryAngle(Vec3 origDir) { return origDir.y < std::fabs(origDir.x); }

float TrajectoryTools::CalculateProjectileFlyTime(Vec3 origDirNormalized, float velocity, float yDist) {
  const float vy = origDirNormalized.y * velocity;
  // A drop the arc never reaches (a point above its top): the time to the top.
  const float radicand = std::fmax(0.0f, vy * vy + 2 * kGravity * yDist);
  return (vy + std::sqrt(radicand)) / kGravity;
}

Vec3 TrajectoryTools::CalculateUnitFuturePosition(const Unit& unit, float time) {
  if (unit.status == Unit::Status::Attacking) return Vec3::Zero();
  return unit.movementDirection * unit.currentMovementSpeed * time;
}

float TrajectoryTools::CalculateUnitLengthFromRay(Vec3 unitRootPos, Vec3 raycastHitPos) {
  return std::fabs(unitRootPos.x - raycastHitPos.x);
}

Vec3 TrajectoryTools::EstimateUnitFuturePosition(Vec3 startPos, const Unit& unit, float velocity, bool useLow) {
  const Vec3 p = unit.Object().Position();
  const Vec3 dir = CalculateShootingDirection(startPos, p, velocity, useLow);
  const float t = CalculateProjectileFlyTime(dir, velocity, startPos.y - p.y);
  return p + CalculateUnitFuturePosition(unit, t);
}

Vec3 TrajectoryTools::CalculateProjectileSpread() {
  const float a = engine::Random::Range(-1.0f, 1.0f);
  const float b = engine::Random::Range(-1.0f, 1.0f);
  const Vec3 direction = Vec3{a, 0, b}.Normalized();
  const float c = engine::Random::Range(0.0f, 1.0f);
  const TrajectoryTools* tools = Current();
  const float length = tools ? tools->accuracySpreadCurve.Evaluate(c) : c;
  return direction * length;
}

std::vector<Vec3> TrajectoryTools::FindAllPotentialTargets(const Player& player, Vec3 origDir, float velocity,
                                                           float yDist) {
  std::vector<Vec3> targets;
  FindAllPotentialTargets(player, origDir, velocity, yDist, targets);
  return targets;
}

void TrajectoryTools::FindAllPotentialTargets(const Player& player, Vec3 origDir, float velocity, float yDist,
                                              std::vector<Vec3>& out) {
  const AimHelp* aim = player.aimHelp ? player.aimHelp->GetBehaviour<AimHelp>() : nullptr;
  const Vec3 a = aim ? aim->currentAimTargetPoint : Vec3::Zero();
  const Vec3 right = player.Object().Right();
  constexpr float w = GVar::projectileAimAreaWidth;
  constexpr float nearThreshold = w / 2 * 0.95f;
  const Vec3 lift{0, GVar::projectileAimHeightOffset, 0};

  const float t = CalculateProjectileFlyTime(origDir, velocity, yDist);
  const GameManager* gm = GameManager::instance;
  uint32_t mask = 0;
  if (gm) mask = player.playerIndex == 0 ? gm->P2UnitMask : gm->P1UnitMask;
  const Vec3 start = Vec3{a.x, 0, 0} - right * (w / 2) - right * 2;
  const float length = w + 2 + std::ceil(std::isfinite(t) ? t : 0.0f);
  const int count = mask ? engine::Physics::BoxCastAll(start, {0.5f, 0.5f, 2.5f}, right, sweepHits,
                                                       engine::Quat::Identity(), length, mask)
                         : 0;

  // Near targets when there are any, else the far ones: a second pass over the hits finds
  // those, so that no list of them need be kept aside.
  out.clear();
  for (const bool wantNear : {true, false}) {
    for (int i = 0; i < count; ++i) {
      const engine::RaycastHit& hit = sweepHits[i];
      if (!hit.collider) continue;
      engine::SceneObject* root = hit.collider->Object().BodyRoot();
      const Unit* unit = root ? root->GetBehaviour<Unit>() : nullptr;
      if (!unit) continue;
      const Vec3 unitPos = unit->Object().Position();
      // A collider touching the box at the start has no contact point of its own.
      const Vec3 hitPoint = hit.distance > 0 ? hit.point : unitPos;
      bool isNear = false;
      if (unit->status == Unit::Status::Moving) {
        const Vec3 predicted = hitPoint + CalculateUnitFuturePosition(*unit, t);
        isNear = std::fabs(predicted.x - a.x) < nearThreshold;
      } else {
        // Against the aim point: a standing unit compared with its own contact point would
        // always count as near.
        isNear = CalculateUnitLengthFromRay(unitPos, a) < nearThreshold;
      }
      if (isNear != wantNear) continue;
      if (isNear)
        out.push_back(unitPos + CalculateUnitFuturePosition(*unit, t) + lift);
      else
        out.push_back({a.x, a.y + lift.y, unitPos.z});
    }
    if (!out.empty()) return;
  }
  out.push_back({a.x, a.y + lift.y, 0});
}
