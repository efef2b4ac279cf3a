#include "ballistics/projectile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "match/card.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/projectile_data.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/trail_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "units/object_pooler.h"
#include "units/unit.h"

using engine::Collider;
using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kBounceKeep = 0.3f;
constexpr float kSlowestBounce = 0.1f;
constexpr float kRollFriction = 0.95f;
constexpr float kRollStop = 0.1f;
constexpr float kAreaShareForDefenders = 0.25f;
constexpr float kAreaShareForCastles = 0.25f;
constexpr float kShadowRayLength = 50;
// A landed projectile sleeps while more than this is left on its timer, and through at most
// this share of what is left. Replayed, each frame's step may lose a rounding of the timer
// (2^-24 of it) beyond the delta, for at most World::kDeltaLogFrames frames a sleep: the rest
// of the share keeps the timer from running out unseen.
constexpr float kSleepAbove = 1;
constexpr float kSleepShare = 0.99f;
static_assert(engine::World::kDeltaLogFrames * 0x1p-24f < (1 - kSleepShare) / 4);

Unit* UnitOf(const Collider& collider) {
  SceneObject* root = collider.Object().BodyRoot();
  return root ? root->GetBehaviour<Unit>() : nullptr;
}

Player* PlayerOf(const Collider& collider) { return collider.Object().Root()->GetBehaviour<Player>(); }

Vec3 Mirror(Vec3 v, Vec3 n) { return v - n * (2 * Vec3::Dot(v, n)); }

}  // namespace

float RoundHalfEven(float x) { return std::nearbyint(x); }

void Projectile::OnCreate() {
  _collider = Object().GetBehaviour<Collider>();
  // Not in flight until launched: a waiting copy touches nothing.
  if (_collider) _collider->SetEnabled(false);
  if (SceneObject* model = Object().ChildCount() > kModelChild ? Object().GetChild(kModelChild) : nullptr) {
    _renderer = model->GetBehaviour<engine::MeshRenderer>();
    if (model->ChildCount() > 0) trailRenderer = model->GetChild(0)->GetBehaviour<engine::TrailRenderer>();
  }
}

void Projectile::InitializeProjectile(int32_t newPlayerIndex, Vec3 newVelocity, const ProjectileData* newProjectileData,
                                      bool newFriendlyFire) {
  WakeUpdates();  // still lying or stuck: its old timers end here
  if (!newProjectileData) {
    engine::Log::Error("InitializeProjectile: no projectile data for '" + Object().Name() + "'; not launched",
                       &Object());
    return;
  }
  projectileData = newProjectileData;
  currentVelocity = newVelocity;
  startVelocity = newVelocity.Length();

  // Still stuck in a body: the unit that held it lets go.
  if (SceneObject* parent = Object().Parent()) {
    if (Unit* holder = parent->BodyRoot() ? parent->BodyRoot()->GetBehaviour<Unit>() : nullptr) {
      std::erase(holder->attachedProjectiles, &Object());
    }
    Object().SetParent(nullptr, true);
  }
  Object().SetActive(true);
  if (trailRenderer) {
    trailRenderer->Clear();
    trailRenderer->SetEmitting(true);
  }
  if (engine::ParticleSystem* flame = Flame()) flame->Play();

  friendlyFire = newFriendlyFire;
  playerIndex = newPlayerIndex;
  const GameManager* gm = GameManager::instance;
  if (const engine::Color* colour = gm ? gm->PlayerColor(playerIndex) : nullptr) {
    if (_renderer) _renderer->GetMaterial().SetColor(Tools::colorID, *colour);
  } else {
    engine::Log::Warning("InitializeProjectile: side " + std::to_string(playerIndex) + " has no colour", &Object());
  }

  CalculateDamage();

  alreadyCollided = false;
  shadowSettled = false;
  destroyTimer = destroyTime;
  if (_collider) _collider->SetEnabled(true);
  if (startVelocity > 0) Object().SetRight(currentVelocity);

  const bool second = playerIndex == 1;
  friendlyUnits = second ? GVar::LAYER_P2_UNITS : GVar::LAYER_P1_UNITS;
  enemyUnits = second ? GVar::LAYER_P1_UNITS : GVar::LAYER_P2_UNITS;
  enemyCastle = second ? GVar::LAYER_P1_CASTLE : GVar::LAYER_P2_CASTLE;
  enemyDeflect = second ? GVar::LAYER_P1_DEFLECT : GVar::LAYER_P2_DEFLECT;
  flyTime = 0;
  deflectCount = 0;
}

Projectile* Projectile::Launch(Vec3 start, engine::Quat rotation, Vec3 velocity, int32_t side,
                               const ProjectileData& data, bool friendlyFire, Collider* owner) {
  ObjectPooler* pooler = ObjectPooler::instance;
  if (!pooler) {
    engine::Log::Error("Projectile::Launch: no object pooler; nothing launched");
    return nullptr;
  }
  SceneObject* copy = pooler->GetPooledObject(ObjectPooler::Type::Projectile, static_cast<int32_t>(data.projectileId));
  Projectile* projectile = copy ? copy->GetBehaviour<Projectile>() : nullptr;
  if (!projectile) return nullptr;
  copy->SetPosition(start);
  copy->SetRotation(rotation);
  projectile->ownerCollider = owner;
  projectile->InitializeProjectile(side, velocity, &data, friendlyFire);
  return projectile;
}

void Projectile::CalculateDamage() {
  if (!projectileData) return;
  const MinMaxRange& range = projectileData->damageToUnitsRange;
  if (engine::Random::Range(0.0f, 1.0f) < GVar::criticalAttackChance) {
    critical = true;
    damage = range.max;
  } else {
    critical = false;
    damage = range.GetRandomValue();
  }
  if (engine::Random::Range(0.0f, 1.0f) < projectileData->doubleDamageChance) damage *= 2;
}

void Projectile::OnUpdate() {
  const float t = engine::Time::DeltaTime();
  flyTime += t;
  if (rolling) {
    currentVelocity *= kRollFriction;
    if (std::fabs(currentVelocity.x) < kRollStop) {
      alreadyCollided = true;
      ResetVariables();
    }
  }
  if (!alreadyCollided && Height() < kFellThroughHeight) {
    alreadyCollided = true;
    ResetVariables();
  }
  if (alreadyCollided) {
    destroyTimer -= t;
    if (destroyTimer <= 0) Object().SetActive(false);
  } else {
    FlyStep(t);
  }
  if (projectileData && projectileData->hasShadow && Object().ActiveSelf() && !shadowSettled) {
    UpdateShadow();
    shadowSettled = alreadyCollided && !Object().Parent();
  }
  // Landed, with its shadow placed for good: its frames only count the timers down until it
  // switches off, so it sleeps and counts them when woken, a margin before the end.
  const bool shadowDone = !(projectileData && projectileData->hasShadow) || shadowSettled;
  if (alreadyCollided && !rolling && shadowDone && destroyTimer > kSleepAbove) SleepUpdates(destroyTimer * kSleepShare);
}

void Projectile::OnUpdatesSkipped(const engine::SkippedFrames& deltas) {
  // Frame by frame, the very sums OnUpdate takes: their bits decide the frame it switches off.
  // Summed in locals: stored to the members, each sum would be written back and the log read
  // again every frame, the compiler unable to tell the two floats apart.
  float fly = flyTime, timer = destroyTimer;
  // Thousands of frames at a time: unrolled, the loop's own count and test are a quarter.
#pragma GCC unroll 4
  for (size_t i = 0; i < deltas.size(); ++i) {
    const float delta = deltas[i];
    fly += delta;
    timer -= delta;
  }
  flyTime = fly;
  destroyTimer = timer;
}

void Projectile::FlyStep(float t) {
  SceneObject& object = Object();
  const Vec3 v = currentVelocity;
  // A flying projectile is a root: its turn along the velocity (SetRight's shortest arc) and
  // its step are one change of its pose, so its small tree is walked once, not twice. Any
  // other case takes the two calls, which also say what they refuse.
  if (object.Parent() || !v.IsFinite() || !(v.SqrLength() > 1e-12f)) {
    if (v.SqrLength() > 0) object.SetRight(v);
    if (!rolling) currentVelocity.y += GVar::projectileGravity * t;
    object.Translate(currentVelocity * t);
    return;
  }
  // SetRight's turn and SetLocalPose's normalisation, bit for bit, by the near-unit routes:
  // the direction and the turned right axis mostly have unit length already, and so does the
  // turned rotation, and those are then not divided by it again.
  const Vec3 to = engine::NormalizedNearUnit(v);
  const engine::Quat held = object.LocalRotation();  // a root's: Rotation()'s bits
  const Vec3 right = held * Vec3::Right();
  const engine::Quat turn = Vec3::Dot(right, to) < -0.99999f ? engine::Quat::AngleAxis(180, held * Vec3::Up())
                                                             : engine::Quat::FromToRotationNearUnit(right, to);
  const engine::Quat rotation = turn * held;
  if (!rolling) currentVelocity.y += GVar::projectileGravity * t;
  const Vec3 position = object.LocalPosition() + currentVelocity * t;
  const engine::Quat turned = rotation.NormalizedNearUnit();
  // A step that changes nothing still counts as a move, as Translate's does.
  const Vec3 heldPosition = object.LocalPosition();
  if (std::memcmp(&position, &heldPosition, sizeof(Vec3)) == 0) {
    const engine::Quat heldRotation = object.LocalRotation();
    if (std::memcmp(&turned, &heldRotation, sizeof(engine::Quat)) == 0) {
      object.SetLocalPosition(position);
      return;
    }
  }
  // The turn is finite and of unit length at most (an arc normalised or the identity, or a half
  // turn about a normalised axis), and so is the held rotation (the object refuses any other):
  // their product is finite, with no need to look.
  object.SetLocalPoseNormalized(position, turned, object.LocalScale());
}

float Projectile::Height() const {
  // A root's world place is its local one, bit for bit: read so, a flying projectile's world
  // cache is not brought up to date here only to go stale again at its step.
  const SceneObject& object = Object();
  return object.Parent() ? object.Position().y : object.LocalPosition().y;
}

void Projectile::UpdateShadow() {
  if (!shadow) return;
  const Vec3 p = Object().Position();
  engine::RaycastHit hit;
  const float y = engine::Physics::Raycast(p, Vec3{0, -1, 0}, hit, kShadowRayLength, shadowCastMask) ? hit.point.y : 0;
  shadow->SetPosition({p.x, y, p.z});
  shadow->SetUp(Vec3::Forward());
}

void Projectile::ResetVariables() {
  currentVelocity = Vec3::Zero();
  ownerCollider = nullptr;
  rolling = false;
  if (_collider) _collider->SetEnabled(false);
  if (trailRenderer) trailRenderer->SetEmitting(false);
  if (engine::ParticleSystem* flame = Flame()) flame->Stop();
}

engine::ParticleSystem* Projectile::Flame() const {
  if (id != Id::DragonFireball || Object().ChildCount() <= kExtraChild) return nullptr;
  return Object().GetChild(kExtraChild)->GetBehaviour<engine::ParticleSystem>();
}

float Projectile::SpeedShare() const { return startVelocity > 0 ? currentVelocity.Length() / startVelocity : 0; }

bool Projectile::IsUnitHit(int32_t layer) const {
  if (layer >= enemyUnits && layer < enemyUnits + 2) return true;
  return friendlyFire && layer == friendlyUnits;
}

void Projectile::OnContactBegin(Collider& other) {
  if (alreadyCollided || &other == ownerCollider || !projectileData) return;
  const int32_t layer = other.Layer();
  if (layer == enemyDeflect) {
    HitShield(other);
    return;
  }
  if (layer == enemyCastle) {
    HitCastle(other);
  } else if (layer == GVar::LAYER_TERRAIN) {
    if (!other.IsTrigger()) return;
    HitGround();
  } else if (IsUnitHit(layer)) {
    if (projectileData->damageAreaRadius > 0) {
      DealAreaDamage();
      alreadyCollided = true;
    } else {
      HitUnit(other);
    }
  } else {
    return;
  }
  if (IsRock() && currentVelocity.Length() < 0.15f) alreadyCollided = true;
  if (alreadyCollided) ResetVariables();
}

void Projectile::HitShield(Collider& shield) {
  BounceOff(shield.Bounds().center);
  if (currentVelocity.Length() < kSlowestBounce || deflectCount > GVar::maxProjectileDeflectCount) {
    // A flight a shield ends is over like any other: nothing of it may reach the next launch.
    alreadyCollided = true;
    destroyTimer = 0;
    ResetVariables();
  }
}

void Projectile::HitCastle(Collider& castle) {
  if (projectileData->damageAreaRadius > 0) {
    DealAreaDamage();
    alreadyCollided = true;
  } else if (Player* player = PlayerOf(castle)) {
    const float drawn = projectileData->damageToCastleRange.GetRandomValue();
    player->TakeDamage(ScaleCastleDamage(drawn));
    alreadyCollided = true;
  }
}

void Projectile::HitUnit(Collider& other) {
  if (DealDamageToUnit(other)) alreadyCollided = true;
}

bool Projectile::DealDamageToUnit(Collider& other) {
  Unit* unit = UnitOf(other);
  if (!unit) return false;
  const float health = unit->health;
  Unit* rider = unit->riderUnit;
  const float riderHealth = rider ? rider->health : 0;
  unit->TakeDamage(damage, critical, projectileData->isParryable);
  // A mount may pass the hit on to its rider: that counts as landed too.
  if (unit->health < health || (rider && rider->health < riderHealth)) {
    unit->ParentProjectile(&Object());
    destroyTimer = kStuckTime;
    if (trailRenderer) trailRenderer->SetEmitting(false);
    return true;
  }
  const Collider* body = unit->_collider ? unit->_collider : &other;
  BounceOff(body->Bounds().center);
  ownerCollider = &other;
  if (deflectCount > GVar::maxProjectileDeflectCount) {
    destroyTimer = 0;
    return true;
  }
  return false;
}

void Projectile::BounceOff(Vec3 from) {
  Vec3 n = Object().Position() - from;
  // At the very centre the projectile goes back the way it came.
  n = n.SqrLength() > 0 ? n.Normalized() : (currentVelocity * -1).Normalized();
  currentVelocity = Mirror(currentVelocity, n) * kBounceKeep;
  ++deflectCount;
}

void Projectile::DealAreaDamage() {
  const GameManager* gm = GameManager::instance;
  if (!gm) return;
  const bool second = playerIndex == 1;
  uint32_t unitMask = second ? (gm->P1UnitMask | gm->P1CastleUnitMask) : (gm->P2UnitMask | gm->P2CastleUnitMask);
  if (friendlyFire) unitMask = gm->P1UnitMask | gm->P1CastleUnitMask | gm->P2UnitMask | gm->P2CastleUnitMask;
  const float radius = projectileData->damageAreaRadius;
  const Vec3 at = Object().Position();

  // Damage may start other queries (a death throw): work from a copy of the shared buffer.
  std::array<Collider*, Tools::kOverlapBufferSize> found{};
  const int count = engine::Physics::OverlapSphere(at, radius, Tools::rcColliderArray, unitMask);
  Tools::rcColliderArrayLength = count;
  std::copy_n(Tools::rcColliderArray.begin(), count, found.begin());
  std::array<const SceneObject*, Tools::kOverlapBufferSize> handled{};
  int handledCount = 0;
  for (int i = 0; i < count; ++i) {
    SceneObject* root = found[i]->Object().BodyRoot();
    if (std::find(handled.begin(), handled.begin() + handledCount, root) != handled.begin() + handledCount) continue;
    handled[handledCount++] = root;
    Unit* unit = root->GetBehaviour<Unit>();
    if (!unit) continue;
    CalculateDamage();
    const bool fieldUnit = unit->card && unit->card->type == Card::Type::Unit;
    unit->TakeDamage(fieldUnit ? damage : RoundHalfEven(damage * kAreaShareForDefenders), critical,
                     projectileData->isParryable);
  }

  const uint32_t castleMask = second ? gm->P1CastleMask : gm->P2CastleMask;
  const int castles = engine::Physics::OverlapSphere(at, radius, Tools::rcColliderArray, castleMask);
  Tools::rcColliderArrayLength = castles;
  for (int i = 0; i < castles; ++i) {
    if (Player* player = PlayerOf(*Tools::rcColliderArray[i])) {
      player->TakeDamage(
          RoundHalfEven(projectileData->damageToCastleRange.GetRandomValue() * kAreaShareForCastles));
      break;
    }
  }
}
