/*
 * Overrides the base projectile's contact steps for a rock. Ground and unit hits here change its
 * speed but leave alreadyCollided unset, so it travels on until the base class finds it too slow
 * or it strikes a castle.
 */
#include "ballistics/castle_rock.h"

#include <cmath>

#include "match/game_manager.h"
#include "match/projectile_data.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_object.h"
#include "units/unit.h"

using engine::Vec3;

namespace {

constexpr float kBounceKeepX = 0.8f;
constexpr float kBounceKeepY = -0.3f;
constexpr float kStartRollingBelow = 0.2f;
constexpr float kRollShare = 0.5f;
constexpr float kPloughKeep = 0.9f;

}  // namespace

void CastleRock::OnCreate() {
  Projectile::OnCreate();
  if (Object().ChildCount() > kExtraChild) shadow = Object().GetChild(kExtraChild);
  if (const GameManager* gm = GameManager::instance) shadowCastMask = gm->P1CastleMask | gm->P2CastleMask;
}

void CastleRock::HitGround() {
  const Vec3 p = Object().Position();
  // Set down just touching: lifted higher, every landing would fall that extra height again and
  // bounce back above the rolling threshold, hopping on the spot for ever.
  if (p.y < rockRadius) Object().SetPosition({p.x, rockRadius, p.z});
  currentVelocity = {currentVelocity.x * kBounceKeepX, currentVelocity.y * kBounceKeepY, currentVelocity.z};
  // Landing at a vertical speed of 1 rebounds at 0.3 and bounces again; landing at 0.6 rebounds at
  // 0.18 and rolls, keeping 0.8 * 0.5 = 0.4 of its horizontal speed.
  if (std::fabs(currentVelocity.y) < kStartRollingBelow) {
    rolling = true;
    currentVelocity = {currentVelocity.x * kRollShare, 0, currentVelocity.z};
  }
}

void CastleRock::HitUnit(engine::Collider& other) {
  engine::SceneObject* root = other.Object().BodyRoot();
  if (Unit* unit = root ? root->GetBehaviour<Unit>() : nullptr) {
    // Drawn afresh for each unit: a draw of 10 at half the launch speed deals 5.
    const float dealt = RoundHalfEven(projectileData->damageToUnitsRange.GetRandomValue() * SpeedShare());
    unit->TakeDamage(dealt, critical, projectileData->isParryable);
  }
  currentVelocity *= kPloughKeep;
}

float CastleRock::ScaleCastleDamage(float drawn) const { return RoundHalfEven(drawn * SpeedShare()); }
