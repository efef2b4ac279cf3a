#include "match/computer_opponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ballistics/aim_help.h"
#include "ballistics/trajectory_tools.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/spell_data.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "units/castle_unit.h"
#include "units/unit.h"

namespace {

using engine::Vec3;

constexpr int32_t kShootingFloors = 3;
constexpr int32_t kMageFloor = 3;
// How far in front of its castle an incoming volley may land and still raise the shield.
constexpr float kShieldReach = 3;
// The random error of a shot at a unit, along the battlefield, either way.
constexpr float kAimError = 2;
// The random error of a shot at the enemy castle: a sphere of this radius round the mage.
constexpr float kCastleAimError = 2;

// The enemy units the targeting box found, by size, in query order. Fixed arrays: the
// decision runs every frame and must not allocate.
struct Sighted {
  std::array<const Unit*, Tools::kOverlapBufferSize> units{};
  int32_t count = 0;
  bool Empty() const { return count == 0; }
  const Unit& First() const { return *units[0]; }
  void Add(const Unit* unit) { units[static_cast<size_t>(count++)] = unit; }
};

bool FullyReady(const FloorSelectionUI* floors, int32_t floor) { return floors && floors->IsLoaded(floor); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

Player* ComputerOpponent::Enemy() const { return Tools::GetOpponent(side_.playerIndex); }

void ComputerOpponent::ControlSide() {
  side_.AIControlled = true;
  side_.AICardActivationCooldowns.assign(GVar::offenceDeckSize, 0);
  side_.AIShootCooldowns.assign(GVar::defenceDeckSize, 0);
  for (int32_t i = 0; i < GVar::offenceDeckSize; ++i) {
    side_.AIShootCooldowns[static_cast<size_t>(i)] = GVar::AICooldownBetweenShots;
    side_.AICardActivationCooldowns[static_cast<size_t>(i)] = GetRandomCardCooldownForAI(i);
  }
}

float ComputerOpponent::GetRandomCardCooldownForAI(int32_t index) const {
  const CardUI* hand = side_.cardUI;
  const Card* card = hand && index >= 0 && index < CardUI::kSlots ? hand->cards[static_cast<size_t>(index)] : nullptr;
  const float c = card ? card->groundSummonCooldown : 0;
  const float base = engine::Random::Range(0.5f, 1.0f);
  return base + engine::Random::Range(0.1f * c, 0.2f * c);
}

void ComputerOpponent::AISetDefenderCooldowns(int32_t index) {
  if (side_.AIShootCooldowns.size() < static_cast<size_t>(kShootingFloors)) return;
  for (int32_t f = 0; f < kShootingFloors; ++f) {
    float& timer = side_.AIShootCooldowns[static_cast<size_t>(f)];
    if (f == index) {
      const MinMaxRange& range = GVar::AIExtraCooldownBeforeShooting[static_cast<size_t>(index)];
      timer = engine::Random::Range(range.min, range.max);
    } else {
      timer = GVar::AICooldownBetweenShots;
    }
  }
}

void ComputerOpponent::AILogicUpdate() {
  // Timers come from ControlSide; a side handed over without them has nothing to decide with.
  if (side_.AICardActivationCooldowns.size() < static_cast<size_t>(GVar::offenceDeckSize) ||
      side_.AIShootCooldowns.size() < static_cast<size_t>(kShootingFloors))
    return;
  const float dt = engine::Time::DeltaTime();
  side_.AIShootAtCastleTimer -= dt;

  if (CardUI* hand = side_.cardUI) {
    for (int32_t i = 0; i < CardUI::kSlots; ++i) {
      if (!hand->unitReady[static_cast<size_t>(i)]) continue;
      float& timer = side_.AICardActivationCooldowns[static_cast<size_t>(i)];
      timer -= dt;
      if (timer >= 0) continue;
      hand->CardTouched(i);
      // Whether or not the play went through: a failed play waits as long as a good one.
      timer = GetRandomCardCooldownForAI(i);
    }
  }

  const FloorSelectionUI* floors = side_.floorUI;
  bool mayShoot = false;
  for (int32_t f = 0; f < kShootingFloors; ++f) {
    if (!FullyReady(floors, f)) continue;
    float& timer = side_.AIShootCooldowns[static_cast<size_t>(f)];
    timer -= dt;
    if (timer < 0) mayShoot = true;
  }
  if (!mayShoot) return;

  const GameManager* gm = GameManager::instance;
  const Player* enemy = Enemy();
  if (!gm || !enemy) return;
  // From the own castle 95 % of the way to the enemy's, 1 high and 5 deep, whatever the layout.
  const Vec3 p = side_.Object().Position();
  const Vec3 toEnemy = enemy->Object().Position() - p;
  const Vec3 covered = toEnemy * GVar::AIStageLengthTargetingArea;
  const Vec3 centre = p + covered * 0.5f;
  const Vec3 halfExtents = Vec3{std::fabs(covered.x), std::fabs(covered.y) + 1, std::fabs(covered.z) + 5} * 0.5f;
  const uint32_t enemyUnits = side_.playerIndex == 1 ? gm->P1UnitMask : gm->P2UnitMask;
  Tools::rcColliderArrayLength =
      engine::Physics::OverlapBox(centre, halfExtents, Tools::rcColliderArray, engine::Quat::Identity(), enemyUnits);

  Sighted small, medium, large;
  for (int32_t i = 0; i < Tools::rcColliderArrayLength; ++i) {
    const engine::Collider* collider = Tools::rcColliderArray[static_cast<size_t>(i)];
    const engine::SceneObject* body = collider ? collider->Object().Parent() : nullptr;
    const Unit* unit = body ? Unit::On(*body) : nullptr;
    if (!unit || !unit->card) continue;
    switch (unit->card->size) {
      case UnitSize::Small: small.Add(unit); break;
      case UnitSize::Medium: medium.Add(unit); break;
      case UnitSize::Large:
      case UnitSize::VeryLarge: large.Add(unit); break;
    }
  }

  if (small.Empty() && medium.Empty() && large.Empty()) {
    if (side_.AIShootAtCastleTimer < 0) AIShootAtCastle();
    return;
  }
  if (side_.AIShootAtCastleTimer < 0 && engine::Random::Value() < GVar::AIChanceToShootCastle) {
    AIShootAtCastle();
    return;
  }

  // The trebuchet prefers the big, the ballista the middling, the archers the small; a floor
  // that finds nothing to its taste puts every floor back to the short wait.
  for (int32_t floor : {2, 1, 0}) {
    if (side_.AIShootCooldowns[static_cast<size_t>(floor)] >= 0) continue;
    const Sighted* chosen = nullptr;
    if (floor == 2) {
      if (!large.Empty())
        chosen = &large;
      else if (!medium.Empty() && engine::Random::Value() < 0.6f)
        chosen = &medium;
      else if (!small.Empty() && engine::Random::Value() < 0.4f)
        chosen = &small;
    } else if (floor == 1) {
      if (!medium.Empty())
        chosen = &medium;
      else if (!small.Empty() && engine::Random::Value() < 0.6f)
        chosen = &small;
    } else {
      chosen = !small.Empty() ? &small : !medium.Empty() ? &medium : &large;
    }
    if (!chosen) {
      AISetDefenderCooldowns(-1);
      return;
    }
    const Unit& target = chosen->First();
    const float v = floor == 2 ? GVar::trebuchetVelocity
                    : floor == 1 ? GVar::maxProjectileVelocity
                                 : Floor0Velocity(target.Object().Position().x);
    ShootAtUnit(target, floor, v);
    return;
  }
}

float ComputerOpponent::Floor0Velocity(float targetX) const {
  const Player* enemy = Enemy();
  const float px = side_.Object().Position().x;
  // The castle-to-castle distance; 2 |P.x| when the castles stand symmetric about the origin.
  const float span = enemy ? std::fabs(enemy->Object().Position().x - px) : std::fabs(2 * px);
  const float t = span > 0 ? std::clamp(std::fabs(px - targetX) / span, 0.0f, 1.0f) : 0.0f;
  return GVar::maxProjectileVelocity * Lerp(0.4f, 1, t);
}

void ComputerOpponent::ShootAtUnit(const Unit& target, int32_t floor, float velocity) {
  // Selected directly: the firing mode stays what it was, the computer never sweeps.
  side_.selectedFloor = floor;
  AISetDefenderCooldowns(floor);
  const bool flat = floor == 1;
  const Vec3 from = side_.GetAimHelpPosition();
  const Vec3 aimPoint = TrajectoryTools::EstimateUnitFuturePosition(from, target, velocity, flat) +
                        Vec3{1, 0, 0} * engine::Random::Range(-kAimError, kAimError);
  const Vec3 d = TrajectoryTools::CalculateShootingDirection(from, aimPoint, velocity, flat);
  if (AimHelp* aim = side_.aimHelp ? side_.aimHelp->GetBehaviour<AimHelp>() : nullptr) aim->currentAimTargetPoint = aimPoint;
  side_.FireProjectiles({d.x, d.y}, velocity);
}

void ComputerOpponent::AIShootAtCastle() {
  side_.AIShootAtCastleTimer = GVar::AIShootAtCastleTimer;
  const Player* enemy = Enemy();
  if (!enemy) return;
  const FloorSelectionUI* enemyFloors = enemy->floorUI;
  const CastleUnit* mage = enemyFloors && !enemyFloors->castleUnits[kMageFloor].empty()
                               ? enemyFloors->castleUnits[kMageFloor][0]
                               : nullptr;
  Vec3 aimPoint = enemy->Object().Position();
  if (mage) {
    aimPoint = mage->Object().Position();
  } else {
    engine::Log::Warning("Computer of side " + std::to_string(side_.playerIndex) +
                             ": the enemy castle has no mage to aim at; aiming at the castle itself",
                         &side_.Object());
  }
  aimPoint = aimPoint + engine::Random::InsideUnitSphere() * kCastleAimError;
  AimHelp* aim = side_.aimHelp ? side_.aimHelp->GetBehaviour<AimHelp>() : nullptr;
  if (aim) aim->currentAimTargetPoint = aimPoint;

  int32_t floor = -1;
  for (int32_t f : {2, 1, 0}) {
    if (side_.AIShootCooldowns[static_cast<size_t>(f)] < 0) {
      floor = f;
      break;
    }
  }
  if (floor < 0) return;
  const float v = floor == 2 ? GVar::trebuchetVelocity : GVar::maxProjectileVelocity;
  const bool flat = floor == 1;
  // Launched from where the previously selected floor stands, as a finger's aim would be.
  const Vec3 d = TrajectoryTools::CalculateShootingDirection(side_.GetAimHelpPosition(), aimPoint, v, flat);
  side_.selectedFloor = floor;
  side_.FireProjectiles({d.x, d.y}, v);
  AISetDefenderCooldowns(floor);
}

bool ComputerOpponent::ShouldActivateMage(Vec3 aimPoint) const {
  if (!side_.AIControlled || !FullyReady(side_.floorUI, kMageFloor)) return false;
  const float ahead = (side_.Object().Position().x - aimPoint.x) * side_.Object().Right().x;
  return ahead > -kShieldReach && engine::Random::Value() < GVar::AIMageActivationChance;
}

float ComputerOpponent::MageWait(float flyTime) const {
  const FloorSelectionUI* floors = side_.floorUI;
  const Card* card = floors ? floors->cards[kMageFloor] : nullptr;
  const float castingTime = card && card->spellData ? card->spellData->castingTime : 0;
  return std::max(flyTime - 2 * castingTime - 2, 0.0f);
}
