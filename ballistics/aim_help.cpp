/*
 * Turns an aim into a drawn flight path and a gliding landing marker. A draw first fills points_,
 * then colours the lines and the circle, and last takes the path's end point as both the aim point
 * and the marker's target. It restarts lerpTimer only when that target moves, and the per-frame
 * update slides the marker line towards it. The marker glides only while draws come on consecutive
 * frames; after a gap it jumps.
 */
#include "ballistics/aim_help.h"

#include <cmath>
#include <string>

#include "ballistics/trajectory_tools.h"
#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// Flight adds the signed value to the vertical speed; the formulas below subtract a magnitude,
// hence the flip.
constexpr float kGravity = -GVar::projectileGravity;
constexpr float kCircleScale = 4;
constexpr Color kNoShooterColour{1, 0, 0, 1};

}  // namespace

void AimHelp::OnCreate() {
  // Room for the start, one point per segment and the landing point, so redrawing a path never
  // reallocates.
  points_.reserve(kSegments + 2);
  if (laneTargetLine && laneTargetLine->Object().ChildCount() > 0 && !aimCircleSprite)
    aimCircleSprite = laneTargetLine->Object().GetChild(0)->GetBehaviour<engine::MeshRenderer>();
}

bool AimHelp::SelectedFloorHasReadyShooter() const {
  if (!player || !player->floorUI) return false;
  const int floor = player->selectedFloor;
  // With no valid floor selected nothing counts as ready, and the sight line takes the no-shooter
  // colour.
  if (floor < 0 || floor >= static_cast<int>(player->floorUI->shootersReady.size())) return false;
  return player->floorUI->shootersReady[floor] > 0;
}

void AimHelp::DrawAimHelp(Vec3 startPos, Vec2 aimDirectionNormalized, float velocity) {
  if (!aimHelpActive || !Object().ActiveSelf()) {
    aimHelpActive = true;
    Object().SetActive(true);
  }
  SimulatePathNew({startPos.x, startPos.y}, aimDirectionNormalized, velocity);

  const GameManager* gm = GameManager::instance;
  const int side = player ? player->playerIndex : -1;
  const Color* colour = gm ? gm->PlayerColor(side) : nullptr;
  const Color sideColour = colour ? *colour : Color::White();
  const Color lineColour = SelectedFloorHasReadyShooter() ? sideColour : kNoShooterColour;
  // Built again only when the colour changes: a build is three allocations, and the guide is
  // drawn every frame of an aim.
  const auto& keys = sightBaseGradient.ColorKeys();
  if (keys.size() != 2 || keys[0].time != 0 || keys[1].time != 1 || !(keys[0].color == lineColour) ||
      !(keys[1].color == lineColour)) {
    std::string error;
    engine::Gradient::Create({{0, lineColour}, {1, lineColour}}, sightBaseGradient.AlphaKeys(), sightBaseGradient, error);
  }
  if (sightLine) {
    sightLine->SetColorGradient(sightBaseGradient);
    sightLine->SetPositions(points_);
  }
  if (laneTargetLine) {
    laneTargetLine->SetColorGradient(laneBaseGradient);
    laneTargetLine->SetWidth(GVar::projectileAimAreaWidth);
    // The scene keeps the marker out of sight until there is something to mark.
    if (!laneTargetLine->Enabled()) laneTargetLine->SetEnabled(true);
  }
  if (aimCircleSprite) {
    if (!aimCircleSprite->Enabled()) aimCircleSprite->SetEnabled(true);
    aimCircleSprite->GetMaterial().SetColor(engine::Material::ColorId(), sideColour);
    aimCircleSprite->Object().SetLocalScale(Vec3::One() * kCircleScale);
  }

  const Vec3 last = points_.back();
  currentAimTargetPoint = {last.x, last.y, 0};
  if (currentAimTargetPoint != currentTargetDestination) {
    currentTargetDestination = currentAimTargetPoint;
    lerpTimer = 0;
  }
  const int64_t frame = engine::Time::FrameCount();
  // A gap of more than one frame means the guide was not being drawn, so the marker snaps instead
  // of gliding in from a stale place.
  if (frame - previousFrame > 1 && laneTargetLine) laneTargetLine->Object().SetPosition(currentAimTargetPoint);
  previousFrame = frame;
}

void AimHelp::SimulatePathNew(Vec2 start, Vec2 direction, float velocity) {
  const float sx = start.x, sy = start.y;
  const float dx = direction.x, dy = direction.y;
  const float v = velocity;
  // Squared vertical speed on reaching y = 0. With gravity 10, speed 10, direction (0.6, 0.8) and
  // start height 1.8 it is 64 + 36 = 100, so c = 0.6 * (8 + 10) = 10.8. Clamping at zero below
  // keeps the root from giving NaN for a start under the ground.
  const float rise = v * v * dy * dy + 2 * kGravity * sy;
  const float c = dx * v / kGravity * (dy * v + std::sqrt(std::fmax(0.0f, rise)));
  currentAimTargetPoint = {sx + c, 0, 0};

  points_.clear();
  points_.push_back({sx, sy, 0});
  // Straight up (the first frame of a trebuchet sweep): the shot comes back down where it left.
  if (std::fabs(dx) < 1e-6f || !(v > 0)) {
    points_.push_back({sx + c, 0, 0});
    return;
  }
  const GameManager* gm = GameManager::instance;
  const uint32_t mask = gm ? (gm->P1CastleMask | gm->P2CastleMask | gm->terrainMask) : 0;
  for (int k = 1; k <= kSegments; ++k) {
    const float h = c / kSegments * static_cast<float>(k);
    // Height at horizontal distance h, with time replaced by h / (dx * v). In the example above, h
    // = 10.8 gives 14.4 + 1.8 - 16.2 = 0.
    const float y = dy / dx * h + sy - kGravity * h * h / (2 * v * v * dx * dx);
    const Vec3 next{sx + h, y, 0};
    const bool tested = k < kFirstUntestedSegment || k > kLastUntestedSegment;
    if (tested && mask) {
      const Vec3 from = points_.back();
      const Vec3 step = next - from;
      const float length = step.Length();
      engine::RaycastHit hit;
      if (length > 0 && engine::Physics::Raycast(from, step / length, hit, length, mask)) {
        // The path ends at the obstacle, so this hit becomes the aim point instead of the ground
        // landing.
        points_.push_back({hit.point.x, hit.point.y, 0});
        return;
      }
    }
    points_.push_back(next);
  }
  points_.push_back({sx + c, 0, 0});
}

void AimHelp::DisableAimHelp() {
  if (!aimHelpActive && !Object().ActiveSelf()) return;
  aimHelpActive = false;
  Object().SetActive(false);
}

void AimHelp::OnUpdate() {
  const float t = engine::Time::DeltaTime();
  if (aimCircleSprite) {
    engine::SceneObject& circle = aimCircleSprite->Object();
    circle.SetRotation(engine::Quat::AngleAxis(kCircleTurnSpeed * t, Vec3::Forward()) * circle.Rotation());
  }
  lerpTimer += t;
  if (!laneTargetLine) return;
  const TrajectoryTools* tools = TrajectoryTools::Current();
  // Each step covers a share of what is left, not of the whole way. Without the curve, frames of
  // 1/60 s give shares of about 1/3, 2/3 and 1, so the marker arrives on the third.
  const float phase = lerpTimer / kGlideTime;
  const float share = tools ? tools->accuracyDistanceCurve.Evaluate(phase) : std::fmin(1.0f, phase);
  engine::SceneObject& line = laneTargetLine->Object();
  line.SetPosition(Vec3::Lerp(line.Position(), currentTargetDestination, share));
}
