#include "units/unit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ballistics/projectile.h"
#include "ballistics/trajectory_tools.h"
#include "effects/audio_manager.h"
#include "match/attack_data_melee.h"
#include "match/attack_data_ranged.h"
#include "match/enum_names.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/spell_data.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/same_bits.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "units/unit_morale.h"

using engine::SameBits;
using engine::Vec3;

namespace {

constexpr int kLeadRounds = 3;
// A corpse with more than kRestAbove seconds to show rests through kRestShare of them: the
// world's sum of the skipped frames' times and the corpse's own float countdown differ by far
// less than the rest, so it is awake again for the frame its countdown ends.
constexpr float kRestAbove = 1;
constexpr float kRestShare = 0.99f;
static_assert(engine::World::kDeltaLogFrames * 0x1p-24f < (1 - kRestShare) / 4);
// A living unit standing still in an attack's pause rests through kRestShare of it the same
// way: its steps do nothing until the pause ends. Shorter pauses are not worth the sleep.
constexpr float kPauseRestAbove = 0.25f;

// The unit a collider belongs to: on its body root (a kind may hang colliders elsewhere in its
// tree), else on its topmost ancestor.
Unit* UnitOf(const engine::Collider& collider) {
  engine::SceneObject& object = collider.Object();
  if (Unit* unit = Unit::On(*object.BodyRoot())) return unit;
  return Unit::On(*object.Root());
}

// Unit::On's table: by handle index, the object a unit was left on and the unit. An entry
// counts only for that very object, so an index of another world's object, or one a unit no
// longer holds, is passed to the plain search; a unit takes its entry out as it goes.
struct UnitSlot {
  const engine::SceneObject* object = nullptr;
  Unit* unit = nullptr;
};
std::vector<UnitSlot>& UnitSlots() {
  static std::vector<UnitSlot> slots;
  return slots;
}

engine::SceneObject* ChildOrNull(engine::SceneObject* parent, int index) {
  return parent && index < parent->ChildCount() ? parent->GetChild(index) : nullptr;
}

Vec3 Normalized(Vec3 v) {
  const float length = v.Length();
  return length > 0 ? v * (1 / length) : Vec3::Zero();
}

// Spherical interpolation between two directions; the shortest arc.
Vec3 SlerpDirection(Vec3 from, Vec3 to, float t) {
  return engine::Quat::Slerp(engine::Quat::Identity(), engine::Quat::FromToRotation(from, to), t) * from;
}

void PlayUnitEffect(AudioManager::Sound sound, float volume) {
  if (AudioManager* audio = AudioManager::Registered()) audio->PlayEffect(sound, volume);
}

void PlayUnitSound(const AudioManager::Clip& clip, float volume) {
  if (AudioManager* audio = AudioManager::Registered()) audio->PlaySound(clip, volume, true);
}

void PlayUnitParticle(ParticleManager::Particle particle, Vec3 at) {
  if (ParticleManager* particles = ParticleManager::Registered()) particles->PlayParticle(particle, at, at);
}

engine::Color SideColour(int32_t side) {
  const GameManager* gm = GameManager::instance;
  const engine::Color* colour = gm ? gm->PlayerColor(side) : nullptr;
  return colour ? *colour : engine::Color::White();
}

}  // namespace

// --- set-up ---------------------------------------------------------------------------------

Unit::~Unit() {
  std::vector<UnitSlot>& slots = UnitSlots();
  if (slot_ >= 0 && static_cast<size_t>(slot_) < slots.size() && slots[static_cast<size_t>(slot_)].unit == this)
    slots[static_cast<size_t>(slot_)] = UnitSlot{};
}

Unit* Unit::On(const engine::SceneObject& object) {
  const std::vector<UnitSlot>& slots = UnitSlots();
  const uint32_t index = object.Handle().index;
  if (index < slots.size() && slots[index].object == &object) return slots[index].unit;
  return object.GetBehaviour<Unit>();
}

void Unit::Register() {
  engine::SceneObject& object = Object();
  // Only the object's first unit is what GetBehaviour<Unit> finds.
  if (object.GetBehaviour<Unit>() != this) return;
  std::vector<UnitSlot>& slots = UnitSlots();
  const uint32_t index = object.Handle().index;
  if (index >= slots.size()) slots.resize(std::max<size_t>(index + 1, slots.size() * 2));
  slots[index] = UnitSlot{&object, this};
  slot_ = index;
}

void Unit::InstantiationActions(const Card* unitCard) {
  card = unitCard;
  engine::SceneObject& root = Object();
  Register();
  bodyPivot_ = ChildOrNull(&root, kBodyPivotChild);
  model_ = ChildOrNull(bodyPivot_, kModelChild);
  deathMesh_ = ChildOrNull(bodyPivot_, kDeathMeshChild);
  engine::SceneObject* colliderObject = ChildOrNull(&root, kColliderChild);
  _collider = colliderObject ? colliderObject->GetBehaviour<engine::Collider>() : nullptr;
  animator = model_ ? model_->GetBehaviour<engine::Animator>() : nullptr;
  engine::SceneObject* bodyMesh = ChildOrNull(model_, kBodyMeshChild);
  _renderer = bodyMesh ? bodyMesh->GetBehaviour<engine::MeshRenderer>() : nullptr;
  shadow = ChildOrNull(&root, kShadowChild);
  healthBarHolder_ = ChildOrNull(&root, kHealthBarChild);
  engine::SceneObject* fill = ChildOrNull(ChildOrNull(healthBarHolder_, 0), 0);
  healthBar = fill ? fill->GetBehaviour<engine::Image>() : nullptr;
  if (!bodyPivot_ || !model_ || !_collider || !animator || !shadow || !healthBar)
    engine::Log::Error("Unit '" + root.Name() + "': its template lacks a part of the unit layout", &root);
  // The side colour goes on a per-object material copy; made now, so spawning allocates nothing.
  if (_renderer) _renderer->GetMaterial();

  if (card && card->meleeAttack) primaryAttack = card->meleeAttack;
  if (card && card->rangedAttack) secondaryAttack = card->rangedAttack;
  if (projectileAttachPositions.empty())
    engine::Log::Error(std::string(card ? ToString(card->unitId) : "Unknown") +
                       " doesn't have 'projectileAttachPositions' set!");
  PostInstantiationActions();
}

void Unit::InitializeUnit(int32_t newPlayerIndex) {
  WakeUpdates();
  playerIndex = newPlayerIndex;
  Object().SetActive(true);
  if (_collider) _collider->SetEnabled(true);
  moveTarget = nullptr;
  attackTarget = nullptr;
  moveTargetCheckTimer = targetCheckInterval;
  attackTargetCheckTimer = targetCheckInterval;
  unitVisibleAfterDeathTimer = GVar::unitVisibleAfterDeathTime;
  // A copy that went back to its pool without settling (still falling, moving or in an
  // attack's cooldown, or turned to flee) starts as a fresh unit.
  falling = false;
  currentVelocity = Vec3::Zero();
  attackCooldownTimer = 0;
  fleeDirection = Vec3::Zero();
  attackTargetPriority = TargetPriority::Primary;
  // The corpse's looks go: the walking body is back and the model stands upright.
  if (deathMesh_) deathMesh_->SetActive(false);
  if (_renderer) _renderer->Object().SetActive(true);
  if (model_) model_->SetLocalRotation(engine::Quat::Identity());

  maxHealth = health = card ? card->hitPoints : 0;
  if (healthBarHolder_) healthBarHolder_->SetActive(card && card->showHealthBar);
  if (healthBar) {
    healthBar->SetColor(SideColour(playerIndex));
    healthBar->SetFillAmount(1);
  }
  if (card && card->spellData) castingCooldownTimer = card->spellData->cooldownTime;
  status = Status::Moving;
  if (card && card->type == Card::Type::Unit && animator) {
    animator->Play(mountUnit ? "Ride" : "Move", 0, engine::Random::Range(0.0f, 1.0f));
  }
  currentSize = mountUnit && mountUnit->card ? mountUnit->card->size : (card ? card->size : Size::Small);
  currentMovementSpeed =
      (card ? card->movementSpeed : 0) *
      engine::Random::Range(1 - GVar::unitMovementSpeedVariance, 1 + GVar::unitMovementSpeedVariance);
  basePosition = Object().Position();
  movementOffset = Vec3::Zero();
  if (card && card->flying) {
    basePosition += Vec3{0, 4, 0};
    PlaceAt(basePosition + movementOffset);
    const GameManager* gm = GameManager::instance;
    if (gm && playerIndex >= 0 && playerIndex < 2 && gm->players[playerIndex])
      gm->players[playerIndex]->activeFlyingUnits.push_back(this);
  }
  if (bodyPivot_) bodyPivot_->SetLocalRotation(engine::Quat::Identity());
  const bool side0 = playerIndex == 0;
  movementDirection = side0 ? Vec3{1, 0, 0} : Vec3{-1, 0, 0};
  enemyUnitLayer = side0 ? GVar::LAYER_P2_UNITS : GVar::LAYER_P1_UNITS;
  enemyCastleLayer = side0 ? GVar::LAYER_P2_CASTLE : GVar::LAYER_P1_CASTLE;
  if (_collider) _collider->SetLayer(side0 ? GVar::LAYER_P1_UNITS : GVar::LAYER_P2_UNITS);
  if (!side0 && bodyPivot_) bodyPivot_->SetLocalRotation(engine::Quat::AngleAxis(180, Vec3::Up()));
  if (_renderer) _renderer->GetMaterial().SetColor(Tools::colorID, SideColour(playerIndex));
  PostInitializeUnit();
}

void Unit::MountUnit(Unit* mount) {
  // Neither rests while mounted.
  WakeUpdates();
  if (mount) mount->WakeUpdates();
  mountUnit = mount;
  WakeLateUpdates();
  if (mount) mount->riderUnit = this;
}

// --- the frame -------------------------------------------------------------------------------

void Unit::OnUpdate() {
  const float dt = engine::Time::DeltaTime();
  TimerUpdate(dt);
  ShadowStart shadowStart;
  const bool shadowWaits = ShadowUpdate(shadowStart);
  if (falling) FallingUpdate(dt);
  switch (status) {
    case Status::Fleeing:
      if (!OverrideMovementUpdate()) MovementUpdate();
      break;
    case Status::Dead:
      DeadUpdate(dt);
      break;
    case Status::Moving:
    case Status::Attacking:
    case Status::Casting:
      if (attackCooldownTimer < 0) {
        if (attackTarget && !AttackTargetIsValid()) StopAttacking();
        if (!OverrideAttackTargetUpdate()) AttackTargetUpdate();
        if (status == Status::Moving) {
          if (!OverrideMovementUpdate()) MovementUpdate();
        } else if (status == Status::Attacking) {
          if (!OverrideAttackUpdate()) AttackUpdate();
        }
      }
      ForgetSurvey();
      break;
  }
  bool moved = false;
  if (!mountUnit) {
    basePosition += currentVelocity * dt;
    moved = PlaceAt(basePosition + movementOffset);
  }
  if (shadowWaits) PlaceShadow(shadowStart);
  PostUpdate();
  if (status == Status::Dead) {
    if (unitVisibleAfterDeathTimer > kRestAbove && AtRest()) SleepUpdates(unitVisibleAfterDeathTimer * kRestShare);
  } else if (!moved && status != Status::Fleeing && attackCooldownTimer > kPauseRestAbove && AtRest()) {
    // (One that moved was pushed since the last step, and is likely to be pushed awake again.)
    SleepUpdates(attackCooldownTimer * kRestShare);
  }
}

bool Unit::AtRest() const {
  // Every step of a unit that stands on the ground, unmounted and still, in a pause or dead,
  // only counts its timers down: the move adds +0 to a place without a -0 and lands where
  // the body is, and the shadow is where the last step put it.
  if (falling || mountUnit || riderUnit || !card || card->flying || !SameBits(currentVelocity, Vec3::Zero()))
    return false;
  for (const float c : {basePosition.x, basePosition.y, basePosition.z})
    if (c == 0 && std::signbit(c)) return false;
  const engine::SceneObject& root = Object();
  if (root.Parent() || !SameBits(root.LocalPosition(), basePosition + movementOffset)) return false;
  return !shadow || card->type != Card::Type::Unit || shadowParentSeen_ == &root;
}

void Unit::OnUpdatesSkipped(const engine::SkippedFrames& deltas) {
  // Frame by frame, the very sums the skipped steps take: their bits decide the frame a
  // corpse goes back to its pool and a pause ends, and the parry and dodge timers carry into
  // a corpse's next life.
  // A sleeper's status is the one it fell asleep in: whoever changes it wakes it first.
  const bool dead = status == Status::Dead;
  for (size_t i = 0; i < deltas.size(); ++i) {
    TimerUpdate(deltas[i]);
    if (dead) BodyVisibilityUpdate(deltas[i]);
  }
}

void Unit::OnLateUpdate() {
  if (!mountUnit) {
    // Nothing to seat: the world passes over this unit's late step until MountUnit.
    SleepLateUpdates();
    return;
  }
  const Vec3 seat =
      mountUnit->Object().Position() + (mountUnit->card ? mountUnit->card->riderPosition : Vec3::Zero());
  PlaceAt(seat);
  basePosition = seat;
}

void Unit::TimerUpdate(float dt) {
  moveTargetCheckTimer -= dt;
  attackTargetCheckTimer -= dt;
  parryCooldownTimer -= dt;
  dodgeCooldownTimer -= dt;
  attackCooldownTimer -= dt;
  castingCooldownTimer -= dt;
  PostTimerUpdate(dt);
}

bool Unit::ShadowUpdate(ShadowStart& start) {
  if (!card || card->type != Card::Type::Unit || !shadow || placesOwnShadow) return false;
  engine::SceneObject& root = Object();
  // Hung on the unit's own parentless object when last seen: its place is worked out from
  // that object as the frame found it, but the shadow's object is read and set only at the
  // end of the step (PlaceShadow), by when it has been fetched. Nothing in the step reads or
  // moves a unit's shadow before then.
  if (shadowParentSeen_ == &root && !root.Parent()) {
    start = {root.LocalPosition(), root.LocalRotation(), root.LocalScale()};
    const char* bytes = reinterpret_cast<const char*>(shadow);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + sizeof(engine::SceneObject) / 2);
    return true;
  }
  engine::SceneObject* parent = shadow->Parent();
  shadowParentSeen_ = parent;
  Vec3 local;
  if (parent == &root && !root.Parent()) {
    start = {root.LocalPosition(), root.LocalRotation(), root.LocalScale()};
    local = GroundedShadowPlace(start);
  } else {
    const Vec3 at = root.Position();
    const Vec3 ground{at.x, 0, at.z};
    local = parent ? parent->InverseTransformPoint(ground) : ground;
  }
  SetShadowPlace(local);
  return false;
}

void Unit::PlaceShadow(const ShadowStart& start) {
  engine::SceneObject* parent = shadow->Parent();
  shadowParentSeen_ = parent;
  if (parent == &Object()) {
    SetShadowPlace(GroundedShadowPlace(start));
    return;
  }
  // Hung elsewhere since the last frame: the ground point under where the object stood (its
  // world place, the object having no parent), in the new parent's space.
  const Vec3 ground{start.at.x, 0, start.at.z};
  SetShadowPlace(parent ? parent->InverseTransformPoint(ground) : ground);
}

void Unit::SetShadowPlace(Vec3 local) {
  // Set only when it changes: the shadow of a unit standing still stays put without a walk.
  if (!SameBits(shadow->LocalPosition(), local)) shadow->SetLocalPosition(local);
}

Vec3 Unit::GroundedShadowPlace(const ShadowStart& start) {
  // The ground point less the object's place is (0, -height, 0) exactly (x - x is +0 for
  // every finite x), and the rest of the inverse placement reads only the object's turn and
  // scale: the same three give the same bits. The inverse placement is the scene's own
  // (SceneObject::InverseTransformPoint) for a parentless object, whose world values are
  // its local ones, worked out from the values the step started with.
  GroundedShadow& last = groundedShadow_;
  if (!last.known || !SameBits(last.height, start.at.y) || !SameBits(last.rotation, start.rotation) ||
      !SameBits(last.scale, start.scale)) {
    const Vec3 d = start.rotation.Inverse() * (Vec3{start.at.x, 0, start.at.z} - start.at);
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    last = {start.at.y, start.rotation, start.scale,
            {safeDiv(d.x, start.scale.x), safeDiv(d.y, start.scale.y), safeDiv(d.z, start.scale.z)}, true};
  }
  return last.local;
}

void Unit::FallingUpdate(float dt) {
  // The height drawn at the end of the previous frame.
  const float height = Object().Position().y;
  if (height > 0) currentVelocity += Vec3{0, GVar::unitGravity, 0} * dt;
  if (height < 0) {
    basePosition.y = 0;
    movementOffset.y = 0;
    currentVelocity = Vec3::Zero();
    falling = false;
    FallToGround();
  }
}

void Unit::DeadUpdate(float dt) {
  if (card && card->flying && model_) {
    Vec3 level = model_->Forward();
    level.y = 0;
    if (level.SqrLength() > 0)
      model_->SetRotation(engine::Quat::Slerp(model_->Rotation(), engine::Quat::LookRotation(Normalized(level)), 0.04f));
  }
  BodyVisibilityUpdate(dt);
}

void Unit::BodyVisibilityUpdate(float dt) {
  if (unitVisibleAfterDeathTimer <= 0) return;
  unitVisibleAfterDeathTimer -= dt;
  // A countdown that lands exactly on 0 is over as well.
  if (unitVisibleAfterDeathTimer <= 0) ReturnUnitToPool();
}

bool Unit::PlaceAt(Vec3 drawnPosition) {
  // A unit standing still keeps its body as it is: no walk of its parts, no new versions, no
  // work for the physics.
  engine::SceneObject& root = Object();
  if (!root.Parent() && SameBits(root.LocalPosition(), drawnPosition)) return false;
  root.SetPosition(drawnPosition);
  return true;
}

// --- target finding ---------------------------------------------------------------------------

Unit* Unit::PollForTarget(float checkRange, Card::TargetingMode targetingMode) {
  const GameManager* gm = GameManager::instance;
  // No range (or none that means anything) sees nobody; a castle-only unit never looks.
  if (!gm || !(checkRange > 0) || !std::isfinite(checkRange) || targetingMode == Card::TargetingMode::CastleOnly)
    return nullptr;
  const uint32_t mask = playerIndex == 1 ? gm->P1UnitMask : gm->P2UnitMask;
  const Vec3 own = Object().Position();
  const float half = checkRange * 0.5f;
  // A search the survey showed to be empty would leave the buffer as it is, with no entries.
  Tools::rcColliderArrayLength =
      SurveyFoundNothing(own, half, mask)
          ? 0
          : engine::Physics::OverlapBox(own, {half, 0.5f, half}, Tools::rcColliderArray, engine::Quat::Identity(), mask);
  float closestDist = 9999;
  engine::Collider* closestUnit = nullptr;
  if (targetingMode == Card::TargetingMode::Special) {
    SpecialTargetCheck(Tools::rcColliderArray, closestDist, closestUnit);
  } else {
    const bool ignoreSmaller = targetingMode == Card::TargetingMode::IgnoreSmallerUnits;
    const float facingX = FacingX();
    for (int32_t i = 0; i < Tools::rcColliderArrayLength; ++i) {
      engine::Collider* entry = Tools::rcColliderArray[static_cast<size_t>(i)];
      if (!entry) continue;
      const Vec3 at = entry->Object().Position();
      if ((own.x - at.x) * facingX >= 0) continue;
      if (ignoreSmaller) {
        const Unit* other = UnitOf(*entry);
        if (!other || !other->card || other->card->size < currentSize) continue;
      }
      const float d = Vec3::Distance(own, at);
      // Strictly nearer: of two at the same distance the query's first report wins.
      if (d < closestDist) {
        closestDist = d;
        closestUnit = entry;
      }
    }
  }
  return closestUnit ? UnitOf(*closestUnit) : nullptr;
}

void Unit::SurveyForTargets(float reach) {
  ForgetSurvey();
  const GameManager* gm = GameManager::instance;
  if (!gm || !(reach > 0) || !std::isfinite(reach)) return;
  const uint32_t mask = playerIndex == 1 ? gm->P1UnitMask : gm->P2UnitMask;
  const Vec3 own = Object().Position();
  if (!own.IsFinite()) return;
  // A margin on every side: a shape that touches a search's box touches this one, whatever
  // the rounding of the touch tests. The survey has its own one-entry buffer, so the shared
  // one keeps what the searches leave there.
  constexpr float kMargin = 1.0f / 64;
  const float half = reach * 0.5f;
  std::array<engine::Collider*, 1> any{};
  if (engine::Physics::OverlapBox(own, {half + kMargin, 0.5f + kMargin, half + kMargin}, any,
                                  engine::Quat::Identity(), mask) == 0)
    emptySurvey_ = {own, half, mask, true};
}

bool Unit::SurveyFoundNothing(Vec3 centre, float half, uint32_t mask) const {
  const EmptySurvey& s = emptySurvey_;
  return s.held && s.mask == mask && half <= s.half && SameBits(s.centre, centre);
}

void Unit::SurveyBeforeSearches() {
  if (!card || card->targetingMode == Card::TargetingMode::CastleOnly) return;
  // Worth it only when a second search may follow the first.
  const float moveRange = DueMoveSearchRange();
  if (!secondaryAttack && !(moveRange > 0)) return;
  float reach = moveRange;
  for (const AttackDataBase* attack : {primaryAttack, secondaryAttack})
    if (attack && attack->attackRange > reach) reach = attack->attackRange;
  SurveyForTargets(reach);
}

float Unit::DueMoveSearchRange() const {
  if (!card || card->riderCard || moveTarget || moveTargetCheckTimer > 0) return 0;
  return card->targetingMode == Card::TargetingMode::CastleOnly ? 0 : card->targetCheckRange;
}

void Unit::TargetSolver(Unit*& newTarget, TargetPriority& priority) {
  if (!card) return;
  // Without a melee attack there is no primary range: the ranged attack alone searches.
  if (!attackTarget) {
    SurveyBeforeSearches();
    newTarget = primaryAttack ? PollForTarget(primaryAttack->attackRange, card->targetingMode) : nullptr;
    priority = TargetPriority::Primary;
    if (!newTarget && secondaryAttack) {
      newTarget = PollForTarget(secondaryAttack->attackRange, card->targetingMode);
      priority = TargetPriority::Secondary;
    }
  } else if (attackTargetPriority == TargetPriority::Secondary && primaryAttack && secondaryAttack &&
             secondaryAttack->alwaysCheckForNewTarget) {
    newTarget = PollForTarget(primaryAttack->attackRange, card->targetingMode);
    priority = TargetPriority::Primary;
  }
}

void Unit::AttackTargetUpdate() {
  if (!card || card->riderCard || attackTargetCheckTimer > 0) return;
  Unit* newTarget = nullptr;
  TargetPriority priority = TargetPriority::Primary;
  if (!OverrideTargetSolver(newTarget, priority)) TargetSolver(newTarget, priority);
  attackTargetCheckTimer = targetCheckInterval;
  if (newTarget) SetNewAttackTarget(newTarget, priority);
}

bool Unit::AttackTargetIsValid() const {
  const Unit* target = attackTarget;
  if (!target || target->deathCount != targetDeathCount || target->status == Status::Fleeing) return false;
  if (riderUnit) return riderUnit->status == Status::Attacking;
  const Vec3 own = Object().Position();
  const Vec3 other = target->Object().Position();
  if ((own.x - other.x) * FacingX() > 1) return false;
  const AttackDataBase* attack = ChosenAttack();
  return attack && Vec3::Distance(own, other) <= attack->attackRange;
}

void Unit::SetNewAttackTarget(Unit* other, TargetPriority priority) {
  if (!other) return;
  Unit* target = other->mountUnit ? other->mountUnit : other;
  attackTargetPriority = priority;
  attackTarget = target;
  status = Status::Attacking;
  targetDeathCount = target->deathCount;
  if (mountUnit) mountUnit->SetNewAttackTarget(target, priority);
  if (priority == TargetPriority::Primary) SetNewMoveTarget(target);
}

void Unit::SetNewMoveTarget(Unit* other) {
  for (Unit* unit = this; unit; unit = unit->mountUnit) {
    if (other && other->mountUnit) other = other->mountUnit;
    unit->moveTarget = other;
  }
}

void Unit::CheckMoveTarget() {
  if (!card || card->riderCard) return;
  if (moveTarget) {
    if (moveTarget->status == Status::Dead || moveTarget->status == Status::Fleeing) moveTarget = nullptr;
  } else if (moveTargetCheckTimer <= 0) {
    moveTarget = PollForTarget(card->targetCheckRange, card->targetingMode);
    moveTargetCheckTimer = targetCheckInterval;
  }
}

// --- movement --------------------------------------------------------------------------------

void Unit::MovementUpdate() {
  if (UnitMorale::CheckMorale(playerIndex)) {
    if (fleeDirection == Vec3::Zero()) SetFleeDirection();
    currentVelocity = fleeDirection * currentMovementSpeed;
    status = Status::Fleeing;
    return;
  }
  CheckMoveTarget();
  if (!moveTarget) {
    if (!falling) currentVelocity = movementDirection * currentMovementSpeed;
    return;
  }
  currentVelocity = Normalized(moveTarget->Object().Position() - Object().Position()) * currentMovementSpeed;
}

void Unit::SetFleeDirection() {
  const float d = Object().Position().Length();
  const float a = engine::Random::Range(std::min(14 * d, 90.0f), std::max(14 * d, 90.0f));
  const int s = engine::Random::Range(-1, 2);
  fleeDirection = -movementDirection + Vec3{0, 0, a * static_cast<float>(s) * 0.017453292f};
  Object().LookAt(Object().Position() + fleeDirection);
  const float sign = currentVelocity.x < 0 ? -1.0f : 1.0f;
  Object().Rotate({0, -90 * sign, 0});
}

void Unit::StartMoving() {
  if (status == Status::Moving) return;
  status = Status::Moving;
  if (mountUnit) mountUnit->StopAttacking();
  if (animator) animator->Play(mountUnit ? "Ride" : "Move", 0, 0);
}

void Unit::StopAttacking() {
  if (riderUnit && riderUnit->status == Status::Attacking) return;
  moveTarget = nullptr;
  attackTarget = nullptr;
  attackTargetPriority = TargetPriority::Primary;
  StartMoving();
}

void Unit::OnContactStay(engine::Collider& other) { ContactPush(other); }

void Unit::ContactPush(engine::Collider& other) {
  if (mountUnit || !card || card->flying || !_collider || status == Status::Dead) return;
  if (other.Layer() != enemyUnitLayer && other.Layer() != _collider->Layer()) return;
  const Unit* pusher = UnitOf(other);
  if (!pusher || !pusher->card || pusher->card->size < currentSize) return;
  const Vec3 own = Object().Position();
  const Vec3 at = other.Object().Position();
  const Vec3 away{own.x - at.x, 0, own.z - at.z};
  // Two bodies on the same spot have no direction apart; the march separates them instead.
  if (away.SqrLength() == 0) return;
  WakeUpdates();
  basePosition += Normalized(away) * (engine::Time::FixedDeltaTime() * 0.5f);
}

// --- attacks ---------------------------------------------------------------------------------

void Unit::AttackUpdate() {
  currentVelocity = Vec3::Zero();
  if (riderUnit) return;
  const AttackDataBase* attack = ChosenAttack();
  if (attack) {
    switch (attack->attackType) {
      case Card::AttackType::SingleMelee:
        if (!OverrideAttackSingleMelee()) AttackSingleMelee(*attack);
        break;
      case Card::AttackType::AreaMelee:
        if (!OverrideAttackAreaMelee()) AttackAreaMelee(*attack, "AttackMelee");
        break;
      case Card::AttackType::ProjectileRanged:
        if (!OverrideAttackRanged()) AttackRanged();
        break;
    }
  }
  if (mountUnit && mountUnit->animator) mountUnit->animator->Play("Idle", 0);
}

const AttackDataBase* Unit::ChosenAttack() const {
  return attackTargetPriority == TargetPriority::Secondary ? secondaryAttack : primaryAttack;
}

float Unit::FacingX() const {
  if (!bodyPivot_) return movementDirection.x;
  // A parentless object's world turn is its local one, so the pivot's world turn (and the
  // facing axis) comes from the two local turns alone.
  const engine::SceneObject& root = Object();
  const bool own = !root.Parent() && bodyPivot_->Parent() == &root;
  if (own && facing_.held && SameBits(root.LocalRotation(), facing_.root) &&
      SameBits(bodyPivot_->LocalRotation(), facing_.pivot))
    return facing_.x;
  const float x = bodyPivot_->Right().x;
  facing_ = own ? Facing{root.LocalRotation(), bodyPivot_->LocalRotation(), x, true} : Facing{};
  return x;
}

const AttackDataMelee* Unit::MeleeDataOf(const AttackDataBase& attack) {
  // Attack data carries no kind of its own: melee data is what the card lists as melee.
  const bool melee = card && (&attack == card->meleeAttack ||
                              std::find(card->specialMeleeAttackArray.begin(), card->specialMeleeAttackArray.end(),
                                        &attack) != card->specialMeleeAttackArray.end());
  if (melee) return static_cast<const AttackDataMelee*>(&attack);
  engine::Log::Error(std::string(card ? ToString(card->unitId) : "Unknown") +
                         ": a melee attack is not among the card's melee attacks; no blow",
                     &Object());
  // The wait keeps the failed attack from repeating every frame.
  attackCooldownTimer = attack.attackCooldown;
  return nullptr;
}

void Unit::PlayAttackStart(const char* animation) {
  PlayUnitEffect(AudioManager::Sound::UnitAttack, 0.1f);
  if (animator) animator->Play(animation, 0, 0);
}

void Unit::AttackSingleMelee(const AttackDataBase& attack) {
  const AttackDataMelee* melee = MeleeDataOf(attack);
  if (!melee) return;
  PlayAttackStart(mountUnit ? "RideAttack" : "AttackMelee");
  StartRoutine(SingleBlowRoutine(*melee));
}

engine::Routine Unit::SingleBlowRoutine(const AttackDataMelee& attack) {
  attackCooldownTimer = attack.attackCooldown;
  Unit* const target = attackTarget;
  const int32_t life = targetDeathCount;
  if (attack.attackWindup > 0) co_await engine::WaitSeconds{attack.attackWindup};
  // The blow is for the life it was aimed at: not for a target that died, went back to its
  // pool or was given up during the swing.
  if (!(health > 0) || !target || attackTarget != target || target->deathCount != life ||
      !target->Object().ActiveInHierarchy())
    co_return;
  float damage = 0;
  bool critical = false;
  if (RollMeleeHit(attack, damage, critical)) target->TakeDamage(damage, critical, true);
}

bool Unit::RollMeleeHit(const AttackDataMelee& attack, float& damage, bool& critical) const {
  const float hit = engine::Random::Range(0.0f, 1.0f);
  if (!(hit < (card ? card->attackHitChance : 0))) return false;
  const float crit = engine::Random::Range(0.0f, 1.0f);
  critical = crit < GVar::criticalAttackChance;
  damage = critical ? attack.damageToUnitsRange.max : attack.damageToUnitsRange.GetRandomValue();
  return true;
}

void Unit::AttackAreaMelee(const AttackDataBase& attack, const char* animation) {
  const AttackDataMelee* melee = MeleeDataOf(attack);
  if (!melee) return;
  PlayAttackStart(animation ? animation : "AttackMelee");
  StartRoutine(AreaBlowRoutine(*melee));
}

engine::Routine Unit::AreaBlowRoutine(const AttackDataMelee& attack) {
  attackCooldownTimer = attack.attackCooldown;
  if (attack.attackWindup > 0) co_await engine::WaitSeconds{attack.attackWindup};
  if (!(health > 0)) co_return;
  const Vec3 facing = bodyPivot_ ? bodyPivot_->Right() : movementDirection;
  const Vec3 own = Object().Position();
  const Vec3 centre = attack.areaCenterAtUnit ? own : own + facing * (attack.areaSize.x / 2);
  StrikeArea(attack, centre);
  PlayUnitParticle(ParticleManager::Particle::ShockWave, centre);
}

void Unit::StrikeArea(const AttackDataMelee& attack, Vec3 centre) {
  const Vec3 half{std::fmax(0.0f, attack.areaSize.x / 2), std::fmax(0.0f, attack.areaSize.y / 2),
                  std::fmax(0.0f, attack.areaSize.z / 2)};
  const GameManager* gm = GameManager::instance;
  const uint32_t mask = gm ? (playerIndex == 1 ? gm->P1UnitMask : gm->P2UnitMask) : 0;
  Tools::rcColliderArrayLength =
      mask ? engine::Physics::OverlapBox(centre, half, Tools::rcColliderArray, engine::Quat::Identity(), mask) : 0;
  // The victims are taken out of the shared buffer before anyone is hurt: a death may run a
  // kind's own query into it. A body of several colliders is struck once.
  std::array<Unit*, Tools::kOverlapBufferSize> victims{};
  size_t count = 0;
  for (int32_t i = 0; i < Tools::rcColliderArrayLength; ++i) {
    engine::Collider* entry = Tools::rcColliderArray[static_cast<size_t>(i)];
    Unit* victim = entry ? UnitOf(*entry) : nullptr;
    if (victim && std::find(victims.begin(), victims.begin() + count, victim) == victims.begin() + count)
      victims[count++] = victim;
  }
  for (size_t i = 0; i < count; ++i) {
    float damage = 0;
    bool critical = false;
    if (RollMeleeHit(attack, damage, critical)) victims[i]->TakeDamage(damage, critical, true);
  }
}

void Unit::AttackRanged() {
  PlayAttackStart("AttackRanged");
  const AttackDataRanged* attack = card ? card->rangedAttack : nullptr;
  if (!attack) {
    engine::Log::Error(std::string(card ? ToString(card->unitId) : "Unknown") + " has no ranged attack; nothing fired",
                       &Object());
    if (const AttackDataBase* chosen = ChosenAttack()) attackCooldownTimer = chosen->attackCooldown;
    return;
  }
  attackCooldownTimer = attack->attackCooldown;
  if (!attackTarget) return;
  const Vec3 offset = attack->shootPositionOffset;
  const Vec3 start = Object().Position() + Vec3{offset.x * FacingX(), offset.y, 0};
  // The shot leaves after the windup and flies its own arc: a walking target is led by both.
  // A high arc's flight time hardly depends on its length, so a few rounds settle the lead.
  const Unit& target = *attackTarget;
  const float v = attack->projectileVelocity;
  const Vec3 atRelease = target.Object().Position() +
                         TrajectoryTools::CalculateUnitFuturePosition(target, attack->attackWindup) +
                         Vec3{0, GVar::projectileAimHeightOffset, 0};
  Vec3 end = atRelease;
  for (int round = 0; round < kLeadRounds; ++round) {
    const Vec3 direction = TrajectoryTools::CalculateShootingDirection(start, end, v, attack->useLowTrajectory);
    const float flight = TrajectoryTools::CalculateProjectileFlyTime(direction, v, start.y - end.y);
    end = atRelease + TrajectoryTools::CalculateUnitFuturePosition(target, flight);
  }
  StartRoutine(FireProjectiles(start, end, attack, false));
}

engine::Routine Unit::FireProjectiles(Vec3 startPos, Vec3 endPos, const AttackDataRanged* attack,
                                      bool deathProjectile) {
  if (!attack || !attack->projectileData) {
    engine::Log::Error(std::string(card ? ToString(card->unitId) : "Unknown") +
                           (attack ? ": its ranged attack names no projectile; nothing fired"
                                   : ": no ranged attack to fire; nothing fired"),
                       &Object());
    co_return;
  }
  if (attack->attackWindup > 0) co_await engine::WaitSeconds{attack->attackWindup};
  const float v = deathProjectile ? GVar::deathProjectileVelocity : attack->projectileVelocity;
  for (int32_t i = 0; i < attack->projectileAmount; ++i) {
    const Vec3 aim = endPos + TrajectoryTools::CalculateProjectileSpread() * attack->projectileSpread;
    const Vec3 direction = TrajectoryTools::CalculateShootingDirection(startPos, aim, v, attack->useLowTrajectory);
    // Forward stays world forward; the shot's direction, less its forward part, is up.
    Vec3 up = direction - Vec3::Forward() * Vec3::Dot(direction, Vec3::Forward());
    if (up.SqrLength() == 0) up = Vec3::Up();
    const engine::Quat rotation = engine::Quat::LookRotation(Vec3::Forward(), Normalized(up));
    Projectile::Launch(startPos, rotation, direction * v, playerIndex, *attack->projectileData, attack->friendlyFire,
                       _collider);
    co_await engine::WaitSeconds{engine::Random::Range(0.05f, 0.1f)};
  }
}

// --- damage and death ------------------------------------------------------------------------

void Unit::TakeDamage(float damage, bool critical, bool canBeParried) {
  // A resting corpse counts its timers first: a parry reads them.
  WakeUpdates();
  if (!OverrideTakeDamage(damage, critical, canBeParried)) DefaultTakeDamage(damage, critical, canBeParried);
}

bool Unit::IgnoresDamage(bool critical, bool canBeParried) {
  if (!card || !primaryAttack) return false;
  float& cooldown = canBeParried ? parryCooldownTimer : dodgeCooldownTimer;
  if (cooldown >= 0) return false;
  const float chance = canBeParried ? card->parryHitChance : card->parryHitChance * 0.5f;
  if (!(engine::Random::Range(0.0f, 1.0f) < chance)) return false;
  if (critical && !(engine::Random::Range(0.0f, 1.0f) < GVar::criticalDefenceChance)) return false;
  if (canBeParried) {
    if (AudioManager* audio = AudioManager::Registered()) PlayUnitSound(audio->unitParry, 0.2f);
  }
  cooldown = primaryAttack->attackCooldown;
  return true;
}

void Unit::DefaultTakeDamage(float damage, bool critical, bool canBeParried) {
  if (IgnoresDamage(critical, canBeParried)) return;
  const float armour = card ? card->armorPoints : 0;
  AudioManager* audio = AudioManager::Registered();
  if (critical) {
    if (audio) PlayUnitSound(audio->unitTakeCrit, 0.7f);
    damage += armour;
  } else if (audio) {
    PlayUnitSound(audio->unitDamage, 0.2f);
  }
  if (damage <= armour) return;
  health -= damage - armour;
  if (healthBar && card && card->hitPoints > 0) healthBar->SetFillAmount(health / card->hitPoints);
  if (health <= 0) DeathActions(false);
}

void Unit::DeathActions(bool ignoreMorale) {
  if (status == Status::Dead) return;
  WakeUpdates();
  status = Status::Dead;
  health = 0;
  if (customDeathSound) {
    PlayUnitSound(customDeathSound, 0.6f);
  } else {
    PlayUnitEffect(AudioManager::Sound::UnitDie, 0.3f);
  }
  const Vec3 at = Object().Position();
  if (customDeathParticles != ParticleManager::Particle::None) PlayUnitParticle(customDeathParticles, at);
  UnitMorale::RemoveLivingUnit(*this);
  if (ignoreMorale) PlayUnitEffect(AudioManager::Sound::ReachCastle, 0.35f);
  UnitMorale::UpdateMorale(playerIndex, maxHealth);
  if (card && card->flying) {
    currentVelocity = (model_ ? model_->Forward() : Object().Forward()) * 4;
    falling = true;
  } else {
    currentVelocity = Vec3::Zero();
  }
  if (card && card->deathAttack && engine::Random::Range(0.0f, 1.0f) <= GVar::chanceToThrowOnDeath)
    StartRoutine(FireProjectiles(at + Vec3{0, 1, 0}, at, card->deathAttack, true));
  ++deathCount;
  if (_collider) _collider->SetEnabled(false);
  if (healthBarHolder_) healthBarHolder_->SetActive(false);
  PlayDeathPose();
  if (riderUnit) riderUnit->DismountUnit();
  if (mountUnit) DismountUnit();
  PostDeathActions();
}

void Unit::PlayDeathPose() {
  if (!card) return;
  if (card->dummyAnimations) {
    StartRoutine(TippingRoutine());
  } else if (card->useDeathMesh) {
    if (_renderer) _renderer->Object().SetActive(false);
    if (deathMesh_) deathMesh_->SetActive(true);
  } else if (animator) {
    animator->Play("Death", 0, engine::Random::Range(0.0f, 0.5f));
  }
}

engine::Routine Unit::TippingRoutine() {
  Vec3 direction = card && card->zAxisDeath ? Vec3::Right() : Vec3::Forward();
  if (engine::Random::Range(0.0f, 1.0f) < 0.5f) direction = -direction;
  for (float i = 0; i < 1; i += engine::Time::DeltaTime()) {
    if (bodyPivot_) bodyPivot_->SetUp(SlerpDirection(bodyPivot_->Up(), direction, i));
    co_await engine::WaitFrame{};
  }
}

void Unit::DismountUnit() {
  Unit* mount = mountUnit;
  falling = true;
  moveTarget = nullptr;
  attackTarget = nullptr;
  currentSize = card ? card->size : Size::Small;
  if (mount) mount->attackTarget = nullptr;
  PostDismountUnit();
  if (mount) {
    mount->PostDismountUnit();
    mount->riderUnit = nullptr;
  }
  mountUnit = nullptr;
  if (health > 0) {
    status = Status::Moving;
    if (animator) animator->Play("Move", 0, engine::Random::Range(0.0f, 1.0f));
    TakeDamage(GVar::riderKnockOffDamageRange.GetRandomValue(), true, false);
  }
}

void Unit::ParentProjectile(engine::SceneObject* projectile) {
  if (!projectile) return;
  engine::SceneObject* nearest = nullptr;
  float best = 0;
  const Vec3 at = projectile->Position();
  for (engine::SceneObject* point : projectileAttachPositions) {
    if (!point) continue;
    const float d = Vec3::Distance(at, point->Position());
    if (!nearest || d < best) {
      nearest = point;
      best = d;
    }
  }
  // Without an attach point the projectile stays where it hit, on the unit's own object.
  engine::SceneObject* parent = nearest ? nearest : &Object();
  projectile->SetPosition(at - (at - parent->Position()) * 0.5f);
  projectile->SetParent(parent, true);
  attachedProjectiles.push_back(projectile);
  PlayUnitParticle(ParticleManager::Particle::BloodSplat, parent->Position());
}

void Unit::ReturnUnitToPool() {
  PlayUnitParticle(ParticleManager::Particle::SmokePuff, Object().Position());
  for (auto it = attachedProjectiles.rbegin(); it != attachedProjectiles.rend(); ++it) {
    (*it)->SetActive(false);
    (*it)->SetParent(nullptr, true);
  }
  attachedProjectiles.clear();
  // A living unit taken off the field ends its life too: attackers that remember it (a blow
  // in its windup) must not reach the copy's next spawn.
  if (status != Status::Dead) ++deathCount;
  Object().SetActive(false);
}

// --- contacts --------------------------------------------------------------------------------

void Unit::OnContactBegin(engine::Collider& other) { ReachEnemyCastle(other); }

void Unit::ReachEnemyCastle(engine::Collider& other) {
  // Several colliders of one body (or a mount and its rider) may touch the castle in the same
  // step: only the first contact counts.
  // A rider goes in with its mount and dies with it; its own contact does not count.
  if (status == Status::Dead || mountUnit || other.Layer() != enemyCastleLayer) return;
  Player* castle = other.Object().Root()->GetBehaviour<Player>();
  if (!castle) return;
  WakeUpdates();
  castle->TakeDamage((card ? card->castleDamage : 0) * GVar::unitCastleDamageMultiplier);
  const Vec3 inside = bodyPivot_ ? bodyPivot_->Right() * 10 : movementDirection * 10;
  basePosition += inside;
  Object().SetPosition(Object().Position() + inside);
  if (riderUnit) {
    riderUnit->basePosition = basePosition;
    riderUnit->Object().SetPosition(Object().Position());
    riderUnit->DeathActions(true);
  }
  DeathActions(true);
}
