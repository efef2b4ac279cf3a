/*
 * Each frame the movement step advances three curve timers and derives from them the weave's
 * offset, the body's facing, the point enemy dragons aim at and the ground point ahead. The phase
 * of the x curve then opens or closes the glide attack, which compares the health of both sides on
 * the ground and may start the routine that stretches the fire's damage volume. The target step
 * runs the duel, and no glide starts while it holds a target. Death takes the dragon off its
 * side's flying list, which makes enemy dragons let go of it.
 */
#include "units/dragon.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "match/attack_data_ranged.h"
#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

using engine::Quat;
using engine::Vec3;

namespace {

// A zero vector stays zero instead of being divided by its length of 0.
Vec3 Normalized(Vec3 v) {
  const float length = v.Length();
  return length > 0 ? v * (1 / length) : Vec3::Zero();
}

// Keeps a timer inside its period: 10.5 with a period of 10 gives 0.5. A period of 0 gives 0,
// where fmod would give NaN.
float Wrapped(float time, float period) { return period > 0 ? std::fmod(time, period) : 0; }

float Phase(float time, float period) { return period > 0 ? time / period : 0; }

// Every unit a query found, copied out of the shared buffer: hurting one may start another
// query (a death throw) that overwrites it.
int UnitsInBox(Vec3 center, Vec3 halfExtents, Quat rotation, std::array<Unit*, Tools::kOverlapBufferSize>& units) {
  const GameManager* gm = GameManager::instance;
  if (!gm) return 0;
  const int count = engine::Physics::OverlapBox(center, halfExtents, Tools::rcColliderArray, rotation,
                                                gm->P1UnitMask | gm->P2UnitMask);
  Tools::rcColliderArrayLength = count;
  int found = 0;
  // Colliders whose root carries no unit are skipped, so the units are packed at the front and the
  // result can be smaller than the query's count. Entries past the result are not written.
  for (int i = 0; i < count; ++i)
    if (Unit* unit = Unit::On(*Tools::rcColliderArray[i]->Object().Root())) units[found++] = unit;
  return found;
}

}  // namespace

// 1 - playerIndex turns 0 into 1 and 1 into 0; the range check keeps any other index from reaching
// outside the two players.
Player* Dragon::Opponent() const {
  const GameManager* gm = GameManager::instance;
  return gm && (playerIndex == 0 || playerIndex == 1) ? gm->players[1 - playerIndex] : nullptr;
}

// Only x follows the direction of travel, so a positive curve value leads forward for both sides.
// With a value of 0.5, xMult 6 and a direction of -1, the x offset is -3.
Vec3 Dragon::CurveOffset(float xTime, float yTime, float zTime) const {
  return {movementDirection.x * xMovement.Evaluate(Phase(xTime, xCurveTime)) * xMult,
          yMovement.Evaluate(Phase(yTime, yCurveTime)) * yMult, zMovement.Evaluate(Phase(zTime, zCurveTime)) * zMult};
}

// --- set-up ----------------------------------------------------------------------------------

void Dragon::PostInstantiationActions() {
  // The hit volume follows the animated body. The parts were all found before this, so the
  // children that move up a place (shadow, health bar) are still the ones the unit knows.
  engine::SceneObject* body = Model() && Model()->ChildCount() > kBodyMeshChild ? Model()->GetChild(kBodyMeshChild) : nullptr;
  if (_collider && body) _collider->Object().SetParent(body, true);

  engine::World& world = Object().GetWorld();
  if (engine::SceneObject* volume =
          world.Templates().Instantiate(breathDamageColliderTemplate, Vec3::Zero(), Quat::Identity())) {
    breathDamageCollider = volume->GetBehaviour<engine::BoxCollider>();
    // The volume stays off until ResizeBreathCollider switches it on for a breath.
    if (breathDamageCollider) breathDamageCollider->SetEnabled(false);
  }
  if (!breathDamageCollider)
    engine::Log::Error("Dragon: template '" + breathDamageColliderTemplate + "' gives no box volume; it breathes harmless fire",
                       &Object());
  if (shootPos) {
    if (engine::SceneObject* breath =
            world.Templates().Instantiate(breathParticleTemplate, shootPos->Position(), Quat::Identity(), shootPos)) {
      breath->SetLocalRotation(Quat::Identity());
      breathParticles = breath->GetBehaviour<engine::ParticleSystem>();
      breath->GetBehavioursInChildren<engine::ParticleSystem>(breathSystems, true);
    }
  } else {
    engine::Log::Error("Dragon: no mouth ('shootPos') to breathe and shoot from", &Object());
  }
  const GameManager* gm = GameManager::instance;
  shadowCastMask = gm ? gm->P1CastleMask | gm->P2CastleMask : 0;
  placesOwnShadow = true;
}

void Dragon::PostInitializeUnit() {
  xCurveTime = engine::Random::Range(curveTimeMin, curveTimeMax);
  yCurveTime = engine::Random::Range(curveTimeMin, curveTimeMax);
  zCurveTime = xCurveTime;
  xCurveTimer = 0;
  yCurveTimer = 0;
  // The sideways curve shares the forward curve's period and runs a quarter of it ahead: with a
  // period of 10, z starts at 2.5 while x starts at 0. Equal periods keep that lead constant,
  // while height has its own period.
  zCurveTimer = zCurveTime * 0.25f;
  customAttackTimer = engine::Random::Range(0.5f, 1.0f);
  currentVelocity = movementDirection * currentMovementSpeed;
  if (engine::SceneObject* model = Model()) {
    // The model's nose is its forward axis; turned, it points along the pivot's facing axis.
    model->SetLocalRotation(Quat::AngleAxis(90, Vec3::Up()));
    model->SetLocalPosition(Vec3::Zero());
    baseRotation = model->LocalRotation();
  }
  dragonTarget = nullptr;
  // PostDeathActions switches these colliders off, so a dragon initialised again needs them back
  // on. They take the main collider's layer, so that layer masks treat them as the same side's
  // body.
  for (engine::Collider* extra : additionalColliders) {
    extra->SetEnabled(true);
    if (_collider) extra->SetLayer(_collider->Layer());
  }
}

// --- the frame -------------------------------------------------------------------------------

bool Dragon::OverrideAttackTargetUpdate() {
  GetTarget();
  return true;
}

void Dragon::GetTarget() {
  Player* opponent = Opponent();
  if (!opponent) return;
  std::vector<Unit*>& flying = opponent->activeFlyingUnits;
  // Only the first flying enemy is considered. If it is not a dragon the cast gives null and there
  // is no duel this frame. A target once taken is kept until it leaves the list.
  if (!dragonTarget && !glideAttackActive && !flying.empty()) dragonTarget = dynamic_cast<Dragon*>(flying.front());
  if (!dragonTarget) return;
  // The stored pointer is only compared here, and is not read through until the list confirms that
  // the target is still flying.
  if (std::find(flying.begin(), flying.end(), dragonTarget) == flying.end()) {
    dragonTarget = nullptr;
    return;
  }
  // The timer runs only while there is a target, so the first shot of a new dragon comes 0.5 to 1
  // second after it finds one.
  customAttackTimer -= engine::Time::DeltaTime();
  if (customAttackTimer >= 0) return;
  const AttackDataRanged* attack = card ? card->rangedAttack : nullptr;
  if (!attack) {
    engine::Log::Warning("Dragon: its card has no ranged attack to duel with", &Object());
    // Waiting a second before the next try keeps the warning from being logged every frame.
    customAttackTimer = 1;
    return;
  }
  const Vec3 mouth = shootPos ? shootPos->Position() : Object().Position();
  StartRoutine(FireProjectiles(mouth, dragonTarget->futurePos, attack, false));
  customAttackTimer = attack->attackCooldown;
}

bool Dragon::OverrideMovementUpdate() {
  const float dt = engine::Time::DeltaTime();
  xCurveTimer = Wrapped(xCurveTimer + dt, xCurveTime);
  yCurveTimer = Wrapped(yCurveTimer + dt, yCurveTime);
  zCurveTimer = Wrapped(zCurveTimer + dt, zCurveTime);
  // The old offset has to be saved before the next line replaces it; both the heading and the
  // travel are measured from it.
  const Vec3 previousOffset = movementOffset;
  movementOffset = CurveOffset(xCurveTimer, yCurveTimer, zCurveTimer);
  // The look-ahead wraps like the timers do: with a period of 10, a timer at 9.5 looks at 0.5 of
  // the next round.
  const Vec3 lookAhead = CurveOffset(Wrapped(xCurveTimer + 1, xCurveTime), Wrapped(yCurveTimer + 1, yCurveTime),
                                     Wrapped(zCurveTimer + 1, zCurveTime));
  const Vec3 heading = Normalized(lookAhead - previousOffset);
  const Vec3 at = Object().Position();
  // The weave adds only its direction, one unit long, while the march adds a full second of its
  // velocity.
  futurePos = at + heading + currentVelocity * 1;
  // The body faces where it will be in a second, the march included: the weave alone points
  // backwards whenever the back-and-forth curve falls back, and a dragon killed then would
  // fall toward its own side.
  const Vec3 travel = lookAhead - previousOffset + currentVelocity * 1;
  // The turn covers a share of the remaining angle: at 60 frames a second dt * 2.4 is 0.04, so 4%
  // per frame. Without any travel there is no direction to look along, and the body keeps its
  // rotation.
  if (engine::SceneObject* model = Model(); model && travel.SqrLength() > 0)
    model->SetRotation(Quat::Slerp(model->Rotation(), Quat::LookRotation(Normalized(travel)), dt * 2.4f));
  targetPos = {at.x + movementDirection.x * 6, 0, 0};
  if (shootPos && BreathShows()) shootPos->SetForward(Normalized(targetPos - at));

  const float xPhase = Phase(xCurveTimer, xCurveTime);
  // With a period of 10 a glide may open after 9 seconds and closes once the next round passes
  // 1.5. Between 0 and 0.15 neither test holds, so the glide carries on across the wrap.
  if (xPhase > 0.9f && !dragonTarget && !glideAttackActive) StartGlideAttack();
  if (xPhase > 0.15f && xPhase < 0.8f && glideAttackActive) StopGlideAttack();
  return true;
}

void Dragon::PostUpdate() {
  if (!shadow) return;
  const Vec3 at = Object().Position();
  engine::RaycastHit hit;
  // The shadow hangs on the body, which rose and fell with the weave: it is set down under
  // the body's new place here (the common step leaves it to this, see placesOwnShadow).
  const float y = engine::Physics::Raycast(at, Vec3{0, -1, 0}, hit, 10, shadowCastMask) ? hit.point.y : 0;
  // When the ray meets no castle collider within 10 below, the shadow lies at height 0.
  shadow->SetPosition({at.x, y, at.z});
}

bool Dragon::BreathShows() const {
  for (const engine::ParticleSystem* system : breathSystems)
    if (system->IsAlive()) return true;
  return false;
}

// --- the glide -------------------------------------------------------------------------------

void Dragon::StartGlideAttack() {
  const MoraleManager* morale = MoraleManager::instance;
  // Leaving before glideAttackActive is set means that the check repeats each frame of the window
  // until the enemy has units.
  if (!morale || (playerIndex == 0 ? morale->p2Units : morale->p1Units).empty()) return;
  std::array<float, 2> health{};
  std::array<Unit*, Tools::kOverlapBufferSize> found{};
  // A unit with several colliders in the box weighs once per collider.
  const int count = UnitsInBox(targetPos + movementDirection * 4, {4, 1, 3}, Quat::Identity(), found);
  for (int i = 0; i < count; ++i)
    if (found[i]->playerIndex == 0 || found[i]->playerIndex == 1) health[found[i]->playerIndex] += found[i]->health;
  // Set before the health comparison, so the choice is made once per window even when the dragon
  // decides not to breathe. While it is set, GetTarget takes no new target either.
  glideAttackActive = true;
  const int own = playerIndex == 1 ? 1 : 0;
  // A tie, an empty box included, means no fire: the enemy's health there must be strictly
  // greater. The box's centre is 10 ahead of the dragon, so it spans 6 to 14 ahead and 3 to each
  // side of the centre line.
  if (!(health[1 - own] > health[own])) return;
  if (animator) {
    animator->Play("Breath", 0, 0);
    animator->Update(0);
  }
  if (shootPos) shootPos->SetForward(Normalized(targetPos - shootPos->Position()));
  if (breathParticles) breathParticles->Play();
  StartRoutine(ResizeBreathCollider());
}

void Dragon::StopGlideAttack() {
  glideAttackActive = false;
  // PostDeathActions also ends the glide through here, and the check keeps a dead dragon from
  // going back to its flying animation.
  if (status != Status::Dead && animator) animator->Play("Move", 0, 0);
  if (breathParticles) breathParticles->Stop(true);
}

// The whole breath takes about 4 seconds: 0.5 before the fire reaches the ground, 1 of growing, 2
// with the tail moving up and 0.5 of holding still.
engine::Routine Dragon::ResizeBreathCollider() {
  targetPosGlideStart = targetPos;
  Vec3 tail = targetPos;
  Vec3 head = targetPos;
  co_await engine::WaitSeconds{0.5f};
  // No wait lies between enabling the volume and its first shaping, so it does not spend a frame
  // in the last breath's shape.
  if (breathDamageCollider) breathDamageCollider->SetEnabled(true);
  for (float grown = 0; grown < 1; grown += engine::Time::DeltaTime()) {
    head = targetPos;
    ShapeBreathCollider(tail, head);
    co_await engine::WaitFrame{};
  }
  // The tail catches up a third of the way while the head follows the dragon.
  for (float i = 0; i < 2; i += engine::Time::DeltaTime()) {
    // i stops just short of 2, so the fraction rises from 0 to almost two thirds: from a start at
    // 0 with the head at 9, the tail ends near 6. The head used here is still the previous
    // frame's.
    tail = Vec3::Lerp(targetPosGlideStart, head, i / 3);
    head = targetPos;
    ShapeBreathCollider(tail, head);
    co_await engine::WaitFrame{};
  }
  co_await engine::WaitSeconds{0.5f};
  if (breathDamageCollider) breathDamageCollider->SetEnabled(false);
}

void Dragon::ShapeBreathCollider(Vec3 tail, Vec3 head) {
  // The volume's object stands at the origin unturned: centre and size are world values.
  if (!breathDamageCollider) return;
  breathDamageCollider->SetCenter({(tail.x + head.x) / 2, (tail.y + head.y) / 2, 0});
  // The absolute value serves the side that marches toward negative x, whose head has the smaller
  // x: a tail at 4 and a head at -2 give a centre of 1 and a length of 6.
  breathDamageCollider->SetSize({std::fabs(head.x - tail.x), 2, 2});
}

void Dragon::OnDisable() {
  if (breathDamageCollider) breathDamageCollider->SetEnabled(false);
}

// --- death -----------------------------------------------------------------------------------

void Dragon::PostDeathActions() {
  for (engine::Collider* extra : additionalColliders) extra->SetEnabled(false);
  const GameManager* gm = GameManager::instance;
  if (Player* own = gm && (playerIndex == 0 || playerIndex == 1) ? gm->players[playerIndex] : nullptr) {
    std::vector<Unit*>& flying = own->activeFlyingUnits;
    // Enemy dragons test this list in GetTarget, so they drop this one at their next target step.
    flying.erase(std::remove(flying.begin(), flying.end(), this), flying.end());
  }
  StopGlideAttack();
}

void Dragon::FallToGround() {
  if (status == Status::Dead && animator) animator->Play("DeathEnd", 0, 0);
  // Set-up hung the collider's object on the animated body, so its rotation gives the way the body
  // really points as it lands. Without a collider the dragon's own object stands in.
  const engine::SceneObject* body = _collider ? &_collider->Object() : &Object();
  std::array<Unit*, Tools::kOverlapBufferSize> crushed{};
  // The box is centred 1 ahead of the dragon and measures 2.2 by 2 by 2.8. A unit is listed once
  // per collider, so one with two colliders inside is hit twice, for 2 + 2 damage.
  const int count =
      UnitsInBox(Object().Position() + body->Forward() * 1, {1.1f, 1, 1.4f}, body->Rotation(), crushed);
  // Both sides: whoever stands where a dragon lands.
  for (int i = 0; i < count; ++i) crushed[i]->TakeDamage(2, true, false);
}
