#include "app/sim/sim_drivers.h"

#include <algorithm>
#include <cmath>

#include "ballistics/aim_help.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "match/attack_data_ranged.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "platform/scene/scene_object.h"
#include "units/unit.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// The drag's length on the reference screen; only its direction aims.
constexpr float kDragPixels = 300;
// The swipe length that gives launch speed v (the inverse of the hand's mapping).
constexpr float kSwipePerSpeed = 1.0f / 110;

// Ahead of the castle, along its right direction (toward the enemy).
float Ahead(const Player& side, engine::Vec3 point) {
  return (point.x - side.Object().Position().x) * side.Object().Right().x;
}

}  // namespace

void SimDrivers::BeforeFrame(double /*matchSeconds*/) {
  const GameManager* gm = GameManager::instance;
  if (!gm) return;
  for (Player* side : gm->players) {
    // A side the computer plays has no fingers to stand in for.
    if (!side || !side->isActive || side->isDestroyed || side->AIControlled) continue;
    if (spawn_) PlayHand(*side);
    if (volleys_) FireFloors(*side);
  }
}

const Unit* SimDrivers::NearestEnemy(const Player& side) {
  const MoraleManager* morale = MoraleManager::instance;
  if (!morale) return nullptr;
  const std::vector<Unit*>& enemies = side.playerIndex == 0 ? morale->p2Units : morale->p1Units;
  const Unit* nearest = nullptr;
  float best = 0;
  for (const Unit* unit : enemies) {
    if (!unit || unit->status == UnitStatus::Dead || !unit->Object().ActiveInHierarchy()) continue;
    const float distance = std::fabs(unit->Object().Position().x - side.Object().Position().x);
    if (!nearest || distance < best) {
      nearest = unit;
      best = distance;
    }
  }
  return nearest;
}

void SimDrivers::PlayHand(Player& side) {
  CardUI* hand = side.cardUI;
  const int s = side.playerIndex;
  if (!hand || s < 0 || s > 1) return;
  for (int tried = 0; tried < CardUI::kSlots; ++tried) {
    const int32_t slot = (nextSlot_[s] + tried) % CardUI::kSlots;
    if (!hand->unitReady[slot]) continue;
    hand->CardTouched(slot);
    nextSlot_[s] = (slot + 1) % CardUI::kSlots;
    return;
  }
}

void SimDrivers::FireFloors(Player& side) {
  FloorSelectionUI* floors = side.floorUI;
  const int s = side.playerIndex;
  if (!floors || s < 0 || s > 1) return;
  if (side.trebuchetFiringPhase == 1) {
    // Tapped once the sweep's landing point has come out as far as the target; a target past
    // the sweep's reach gets the release at the lowest angle.
    const AimHelp* aim = side.aimHelp ? side.aimHelp->GetBehaviour<AimHelp>() : nullptr;
    if (aim && Ahead(side, aim->currentAimTargetPoint) >= Ahead(side, sweepTarget_[s])) side.TouchEnd();
    return;
  }
  const Unit* enemy = NearestEnemy(side);
  if (!enemy) {
    side.NoActiveInput();
    return;
  }
  const engine::Vec3 target = enemy->Object().Position();
  for (int32_t f = 0; f < FloorSelectionUI::kFloors; ++f) {
    const Card* card = floors->cards[f];
    if (!card || !card->castleAttack || !floors->IsLoaded(f)) continue;
    if (card->firingMode == PlayerFiringMode::Slingshot) {
      Slingshot(side, f, target);
      return;
    }
    if (card->firingMode == PlayerFiringMode::Trebuchet) {
      sweepTarget_[s] = target;
      floors->FloorSelectionTouched(f);
      return;
    }
  }
  side.NoActiveInput();
}

void SimDrivers::Slingshot(Player& side, int32_t floor, engine::Vec3 target) {
  side.floorUI->FloorSelectionTouched(floor);
  if (side.selectedFloor != floor) return;
  const AttackDataRanged& attack = *side.floorUI->cards[floor]->castleAttack;
  const float elevation = std::clamp(kShotElevation, attack.minAngle, attack.maxAngle) * kDegrees;
  const engine::Vec3 from = side.GetAimHelpPosition();
  // The speed whose arc from `from` at this elevation comes down on the target's ground.
  const float x = std::max(std::fabs(target.x - from.x), 0.1f);
  const float drop = from.y - target.y;
  const float c = std::cos(elevation);
  const float denominator = 2 * c * c * (x * std::tan(elevation) + drop);
  const float speed = denominator > 0 ? std::sqrt(-GVar::projectileGravity * x * x / denominator) : GVar::maxProjectileVelocity;
  const float swipeLength = std::clamp(speed, GVar::minProjectileVelocity, GVar::maxProjectileVelocity) * kSwipePerSpeed;
  // A pull back, away from the enemy and down.
  const engine::Vec2 drag{-side.Object().Right().x * c * kDragPixels, -std::sin(elevation) * kDragPixels};
  const engine::Vec2 start{960, 540};
  side.SwipeStart(start, drag, swipeLength);
  side.SwipeActive(start, drag, swipeLength);
  side.SwipeEnd(start, drag, swipeLength);
}
