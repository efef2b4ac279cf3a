/*
 * Runs one castle's side of a match: health, mana, and the aiming and firing of the selected
 * floor. The input handlers turn a drag or a timed sweep into a direction and speed for
 * FireProjectiles, which picks the target points, puts them in a shared Volley and starts a launch
 * routine per shooter. SelectFloor sets the floor and firing mode these steps read, so it has to
 * come before the shot. Once isActive is false, updates, swipes and TouchEnd are ignored, but
 * launch routines already started run on.
 */
#include "match/player.h"

#include <algorithm>
#include <cmath>

#include "ballistics/aim_help.h"
#include "ballistics/projectile.h"
#include "ballistics/trajectory_tools.h"
#include "effects/audio_manager.h"
#include "effects/follow_target.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "hud/mana_bar.h"
#include "hud/match_hud.h"
#include "input/split_screen_controller.h"
#include "match/computer_opponent.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/morale_manager.h"
#include "match/permanent_data_storage.h"
#include "match/projectile_data.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/render/particle_system.h"
#include "platform/scene/input.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/render/animator.h"
#include "platform/render/line_renderer.h"
#include "units/castle_unit.h"
#include "units/object_pooler.h"

void Player::OnCreate() {
  isDestroyed = false;
  isActive = true;
  health = maxHealth;
  AIShootAtCastleTimer = GVar::AIShootAtCastleTimer;
}

void Player::OnStart() {
  // The castle's hit points are added to the side's pool, not assigned, so the units' share may be
  // declared before or after this.
  if (MoraleManager* morale = MoraleManager::instance) morale->SetMaxMorale(playerIndex, maxHealth, true);
}

void Player::OnUpdate() {
  if (isDestroyed || !isActive) return;
  if (GVar::cardsRequireMana && engine::Input::GetKeyDown(engine::Key::F2)) RechargeMana(static_cast<float>(GVar::maxMana));
  if (GVar::cardsRequireMana) RechargeMana(GVar::manaRechargePerSecond * engine::Time::DeltaTime());
  // The sweep advances by frame time, not by input, so it goes on while no finger touches the
  // screen.
  if (trebuchetFiringPhase == 1) UpdateTrebuchetDirection();
  if (AIControlled) AILogicUpdate();
}

void Player::CustomStart() {
  // Without an immediate start the main menu is up, so the card and floor layers stay hidden.
  if (!PermanentDataStorage::beginGameImmediately) SetDisplayLayers(false);
  if (SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Vertical) {
    // The cameras are expected under the controller's third child, one per side in playerIndex
    // order. If either level is absent, followTarget stays null and VerticalSplit then reports
    // false.
    engine::SceneObject* rig = SplitScreenController::instance->Object().ChildCount() > 2
                                   ? SplitScreenController::instance->Object().GetChild(2)
                                   : nullptr;
    engine::SceneObject* camera = rig && playerIndex < rig->ChildCount() ? rig->GetChild(playerIndex) : nullptr;
    followTarget = camera ? camera->GetBehaviour<FollowTarget>() : nullptr;
    // The side-by-side cameras see a longer field: each castle moves out by half the extra length.
    const float outward = playerIndex == 0 ? -1.0f : 1.0f;
    // With an extra length of 10, side 0 moves 5 units to negative x and side 1 moves 5 units to
    // positive x.
    Object().SetPosition(Object().Position() + engine::Vec3{outward * GVar::additionalPlayAreaLength / 2, 0, 0});
  }
  const GameManager* gm = GameManager::instance;
  // In a single-player match side 1 belongs to the computer, so its cards, floor buttons and aim
  // guide must not show.
  if (playerIndex == 1 && gm && gm->gameMode == GameManager::GameMode::Singleplayer) {
    SetDisplayLayers(false);
    if (aimHelp) aimHelp->SetActive(false);
    ComputerOpponent(*this).ControlSide();
  }
}

// The ComputerOpponent is a temporary built for this one call, so whatever has to last between
// frames can't live in its own fields.
void Player::AILogicUpdate() { ComputerOpponent(*this).AILogicUpdate(); }


void Player::RechargeMana(float amount) {
  // Capped at maxMana: 9.9 plus 0.25 gives 10, not 10.15. At the normal rate of 0.25 a second, an
  // empty pool takes 40 seconds to fill.
  rawMana = std::min(rawMana + amount, static_cast<float>(GVar::maxMana));
  if (manaBar) manaBar->UpdateUI(rawMana);
}

void Player::TakeDamage(float damage) {
  // A fallen castle takes no more damage, so its morale share is removed and its fall played just
  // once.
  if (isDestroyed) return;
  health -= damage;
  if (health > 0) {
    if (MatchHud::instance) MatchHud::instance->UpdatePlayerHealthBar(playerIndex, health / maxHealth);
    return;
  }
  // Health may have gone below zero here (10 left, 25 damage gives -15), so the bar is given a
  // plain 0.
  if (MatchHud::instance) MatchHud::instance->UpdatePlayerHealthBar(playerIndex, 0);
  if (brokenCastle) brokenCastle->SetActive(true);
  // The castle's share goes before the defenders die. If that alone empties the pool, the match is
  // decided inside this call, which already disables both sides, and the morale drains of the
  // deaths below are ignored.
  if (MoraleManager* morale = MoraleManager::instance) morale->DestroyCastle(playerIndex);
  PlayCastleFallEffects();
  isDestroyed = true;
  KillDefenders();
  DisablePlayer();
}

void Player::PlayCastleFallEffects() {
  if (AudioManager* sound = AudioManager::Registered()) sound->PlayEffect(AudioManager::Sound::DestroyCastle, 0.5f);
  if (deathParticles.empty()) return;
  engine::TemplateLibrary& templates = GetWorld().Templates();
  if (!templates.Has(deathParticles)) return;
  engine::SceneObject* effect = templates.Instantiate(deathParticles, Object().Position(), engine::Quat::Identity());
  if (!effect || effect->ChildCount() == 0) return;
  // The particle system is looked up on the effect's first child, not on its root.
  if (auto* particles = effect->GetChild(0)->GetBehaviour<engine::ParticleSystem>()) particles->Play();
}

void Player::KillDefenders() {
  if (!floorUI) return;
  // Floors 0 to 3 in slot order; each death is counted by the floor and drains the side's morale.
  for (int32_t f = 0; f < FloorSelectionUI::kFloors; ++f)
    for (CastleUnit* defender : floorUI->castleUnits[f])
      if (defender) defender->DeathActions(false);
}

// Can run twice for one side, from its castle's fall and from the end of the match, so its steps
// must bear repeating. Ending the sweep here matters because TrebuchetFiringPhaseCheck and
// FireProjectiles don't test isActive themselves.
void Player::DisablePlayer() {
  isActive = false;
  if (MatchHud::instance) MatchHud::instance->DisableAimVisuals(playerIndex);
  trebuchetFiringPhase = 0;
  if (cardUI) cardUI->DisableAllCards();
  if (floorUI) floorUI->SetDisabled();
}

// Kept apart from DisablePlayer: a fallen castle alone calls only that one, while the end of the
// match calls both.
void Player::DisablePlayerUI() {
  SetDisplayLayers(false);
  if (MatchHud::instance) MatchHud::instance->DisablePlayerHealthBar(playerIndex);
}

void Player::SetDisplayLayers(bool on) {
  // The casts give the list one element type. The canvas sits on each part's parent, so that is
  // where drawing is switched.
  for (engine::Behaviour* part : {static_cast<engine::Behaviour*>(cardUI), static_cast<engine::Behaviour*>(floorUI)}) {
    if (!part || !part->Object().Parent()) continue;
    if (auto* layer = part->Object().Parent()->GetBehaviour<engine::Canvas>()) layer->SetEnabled(on);
  }
}

void Player::SelectFloor(int32_t floor) {
  // Stored even when out of range; code that indexes by selectedFloor therefore checks the bounds
  // again.
  selectedFloor = floor;
  // A floor without a card keeps the firing mode it had.
  if (floorUI && floor >= 0 && floor < FloorSelectionUI::kFloors && floorUI->cards[floor])
    firingMode = floorUI->cards[floor]->firingMode;
}

// --- aiming and firing ---------------------------------------------------------------------

namespace {

using engine::Vec2;
using engine::Vec3;

// Radians in one degree: multiply to turn degrees into radians, divide for the way back.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Guards Normalised, which divides by the length: a zero vector would give NaN and spoil each
// value computed from it.
bool Usable(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y) && (v.x != 0 || v.y != 0); }

Vec2 Normalised(Vec2 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  return {v.x / length, v.y / length};
}

// Unsigned, in degrees.
float AngleBetween(Vec2 a, Vec2 b) {
  const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
  if (la == 0 || lb == 0) return 0;
  // Rounding can push the cosine of nearly parallel vectors just past 1 or -1, where acos returns
  // NaN.
  const float c = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) / kDegrees;
}

// An empty slot counts as dead, so a defender that passes this test can be dereferenced.
bool IsDead(const CastleUnit* defender) { return !defender || defender->status == UnitStatus::Dead; }

void PlayFromStart(CastleUnit* defender, const char* state) {
  if (IsDead(defender) || !defender->animator) return;
  defender->animator->Play(state, 0, 0);
}

}  // namespace

AimHelp* Player::Aim() const { return aimHelp ? aimHelp->GetBehaviour<AimHelp>() : nullptr; }

void Player::HideAimGuide() {
  if (AimHelp* aim = Aim()) aim->DisableAimHelp();
}

void Player::HideAimReadouts() {
  if (MatchHud::instance) MatchHud::instance->DisableAimVisuals(playerIndex);
}

bool Player::VerticalSplit() const {
  // followTarget is part of the test, so callers may use it without a null check once this returns
  // true.
  return followTarget && SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Vertical;
}

// Null means the floor is out of range or has no card or no ranged attack. SwipeActive then leaves
// the angle unlimited, and the sweep has no angle at which it fires by itself.
const AttackDataRanged* Player::SelectedAttack() const {
  if (!floorUI || selectedFloor < 0 || selectedFloor >= FloorSelectionUI::kFloors) return nullptr;
  const Card* card = floorUI->cards[selectedFloor];
  return card ? card->castleAttack : nullptr;
}

Vec3 Player::GetAimHelpPosition() const {
  // Floor 0 aims from entry 0, floor 1 from entry 4 and any other floor from entry 7, so the list
  // needs at least eight entries.
  const int entry = selectedFloor == 0 ? 0 : selectedFloor == 1 ? 4 : 7;
  const engine::SceneObject* anchor = shootPositions[entry];
  return anchor ? anchor->Position() : Object().Position();
}

void Player::TouchStart(Vec2 /*position*/) {}

void Player::SwipeStart(Vec2 /*startPosition*/, Vec2 /*direction*/, float /*swipeLength*/) {
  // Only the crew of floor 0 takes up an aiming pose.
  if (!isActive || selectedFloor != 0 || !floorUI) return;
  for (CastleUnit* defender : floorUI->castleUnits[0]) PlayFromStart(defender, "CastleAim");
}

void Player::SwipeActive(Vec2 startPosition, Vec2 direction, float swipeLength) {
  if (!isActive) return;
  if (firingMode == FiringMode::Slingshot) {
    if (!Usable(direction) || !std::isfinite(swipeLength)) {
      engine::Log::Warning("SwipeActive: a drag without a direction; nothing aimed", &Object());
      return;
    }
    const float v = Tools::CalculateVelocityFromSwipeLength(swipeLength);
    const float rightX = Object().Right().x;
    const float s = direction.y <= 0 ? 1.0f : -1.0f;
    // The angle of the pull against a pull straight back, positive when the drag points down and
    // the shot therefore up. Facing right, a drag of (-1, -1) gives 45 degrees.
    const float e = AngleBetween(direction, {-rightX, 0}) * s;
    Vec2 drag = direction;
    if (const AttackDataRanged* attack = SelectedAttack()) {
      const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
      // Rebuilds a drag of the same length at a given angle. Facing right, 30 degrees gives
      // (-0.87, -0.5) times the length, which aims up and to the right.
      const auto along = [&](float degrees) {
        return Vec2{-std::cos(degrees * kDegrees) * rightX * length, -std::sin(degrees * kDegrees) * length};
      };
      if (e > attack->maxAngle) {
        drag = along(attack->maxAngle);
      } else if (e < attack->minAngle) {
        drag = along(attack->minAngle);
      }
    }
    const Vec2 aimDirection = Normalised(drag);
    // As with a slingshot, the shot goes against the pull: the guide gets the reversed direction,
    // while the readouts get the drag itself.
    if (AimHelp* aim = Aim()) aim->DrawAimHelp(GetAimHelpPosition(), {-aimDirection.x, -aimDirection.y}, v);
    if (MatchHud::instance) MatchHud::instance->SetAimVisuals(playerIndex, startPosition, drag, v);
  }
  if (VerticalSplit()) {
    const AimHelp* aim = Aim();
    // The camera looks where the guide ends. Without a guide the target is cleared, so it doesn't
    // hold on to an old one.
    followTarget->SetTarget(aim && aim->laneTargetLine ? &aim->laneTargetLine->Object() : nullptr);
    followTarget->followSpeed = GVar::cameraAimFollowSpeed;
  }
}

void Player::SwipeInactive() {
  // The trebuchet is left out because its guide belongs to the sweep, which redraws it each frame.
  if (!isActive || firingMode != FiringMode::Slingshot) return;
  HideAimGuide();
  HideAimReadouts();
}

void Player::SwipeEnd(Vec2 /*startPosition*/, Vec2 direction, float swipeLength) {
  if (!isActive) return;
  if (firingMode == FiringMode::Trebuchet) {
    TrebuchetFiringPhaseCheck();
  } else if (firingMode == FiringMode::Slingshot) {
    if (!Usable(direction) || !std::isfinite(swipeLength)) {
      engine::Log::Warning("SwipeEnd: a drag without a direction; nothing fired", &Object());
    } else {
      const Vec2 d = Normalised(direction);
      FireProjectiles({-d.x, -d.y}, Tools::CalculateVelocityFromSwipeLength(swipeLength));
    }
    HideAimReadouts();
  }
}

void Player::TouchEnd() {
  if (!isActive) return;
  // Lets go of the aim target in both firing modes, before the early return below can skip it.
  if (VerticalSplit()) followTarget->SetTarget(nullptr);
  if (firingMode == FiringMode::Trebuchet) {
    TrebuchetFiringPhaseCheck();
  } else if (firingMode == FiringMode::Slingshot) {
    HideAimReadouts();
    HideAimGuide();
    if (!floorUI || selectedFloor < 0 || selectedFloor >= FloorSelectionUI::kFloors) return;
    // A fallen defender stays down.
    for (CastleUnit* defender : floorUI->castleUnits[selectedFloor])
      if (!IsDead(defender)) defender->PlayIdle(engine::Random::Value());
  }
}

void Player::NoActiveInput() {
  if (firingMode == FiringMode::Trebuchet) {
    // A running sweep needs no finger on the screen, so its guide has to survive frames without
    // input.
    if (trebuchetFiringPhase != 0) return;
    HideAimGuide();
    HideAimReadouts();
  } else if (firingMode == FiringMode::Slingshot) {
    HideAimGuide();
  }
}

// The first release starts the sweep if a shooter is ready, a later one fires in the direction
// reached. Swipe and touch ends both arrive here; should one gesture send both, the second finds
// the timer below the 0.3-second safety time and does nothing. The timer moves only in
// UpdateTrebuchetDirection, so a direction fired from here was computed during this sweep.
void Player::TrebuchetFiringPhaseCheck() {
  if (trebuchetFiringPhase == 0) {
    if (floorUI && selectedFloor >= 0 && selectedFloor < FloorSelectionUI::kFloors &&
        floorUI->shootersReady[selectedFloor] > 0)
      StartFiringTrebuchet();
  } else if (trebuchetFiringPhase == 1 && trebuchetFiringTimer > GVar::trebuchetFiringSafetyTime) {
    FireProjectiles(trebuchetDirection, GVar::trebuchetVelocity);
  }
}

void Player::StartFiringTrebuchet() {
  trebuchetFiringTimer = 0;
  trebuchetFiringPhase = 1;
}

void Player::UpdateTrebuchetDirection() {
  trebuchetFiringTimer += engine::Time::DeltaTime();
  // Past the sweep's end the curve holds its last value.
  const float phase = std::min(trebuchetFiringTimer / GVar::trebuchetFiringTime, 1.0f);
  // 0 degrees is straight up, 90 level towards the enemy and 180 straight down. After 2.5 of the 5
  // seconds the phase is 0.5; if the curve also gives 0.5, side 0 aims along (1, 0) and side 1
  // along (-1, 0).
  const float a = trebuchetCurve.Evaluate(phase) * 180;
  const float sx = std::sin(a * kDegrees);
  trebuchetDirection = {playerIndex == 0 ? sx : -sx, std::cos(a * kDegrees)};
  if (AimHelp* aim = Aim()) aim->DrawAimHelp(GetAimHelpPosition(), trebuchetDirection, GVar::trebuchetVelocity);
  const AttackDataRanged* attack = SelectedAttack();
  // The elevation is 90 - a, so this holds once the aim drops below minAngle. With a minAngle of
  // -10 that is past 100 degrees, and no second release is needed.
  if (attack && a > 90 - attack->minAngle) FireProjectiles(trebuchetDirection, GVar::trebuchetVelocity);
}

void Player::FireProjectiles(Vec2 directionNormalized, float velocity) {
  if (!floorUI || selectedFloor < 0 || selectedFloor >= FloorSelectionUI::kFloors) return;
  if (!Usable(directionNormalized) || !std::isfinite(velocity)) {
    engine::Log::Warning("FireProjectiles: no launch direction or speed; nothing fired", &Object());
    return;
  }
  const int f = selectedFloor;
  const Card* card = floorUI->cards[f];
  const AttackDataRanged* attack = card ? card->castleAttack : nullptr;
  const Vec3 o{directionNormalized.x, directionNormalized.y, 0};
  const AimHelp* aim = Aim();
  const Vec3 a = aim ? aim->currentAimTargetPoint : Vec3::Zero();
  // Launch height above the aim point, measured from the first shoot position whichever floor
  // fires.
  const float h = (shootPositions[0] ? shootPositions[0]->Position().y : Object().Position().y) - a.y;

  int32_t firing = 0;
  if (attack && attack->projectileData) {
    const std::shared_ptr<Volley> volley = NextVolley();
    // An aim point below height 1 counts as the ground and is widened to the targets found along
    // the flight; a higher one is the only target. Either way the list must end up with at least
    // one point, because the launch routine takes its index modulo the size.
    if (a.y < 1) {
      TrajectoryTools::FindAllPotentialTargets(*this, o, velocity, h, volley->aimPoints);
    } else {
      volley->aimPoints.clear();
      volley->aimPoints.push_back(a);
    }
    // Chosen once for the volley, so all its shots take the same kind of arc.
    volley->useLowTrajectory = TrajectoryTools::UseLowTrajectoryAngle(o);
    volley->velocity = velocity;
    // The offset is the shooter's own: mirrored for the castle that faces the other way.
    Vec3 offset = attack->shootPositionOffset;
    if (Object().Right().x < 0) offset.x = -offset.x;
    // The first living defenders, up to the ready count, shoot and the others go back to idle:
    // with five alive and three ready, three fire. Each shooter's routine holds the same Volley,
    // which keeps it alive after this method returns.
    for (CastleUnit* defender : floorUI->castleUnits[f]) {
      if (IsDead(defender)) continue;
      if (firing < floorUI->shootersReady[f]) {
        ++firing;
        StartRoutine(RandomizeAnimTime(defender, "CastleShoot"));
        StartRoutine(ProjectileVolleyRoutine(defender->Object().Position() + offset, volley, card));
      } else {
        StartRoutine(RandomizeAnimTime(defender, "Idle"));
      }
    }
  } else if (attack) {
    engine::Log::Warning("FireProjectiles: the attack of floor " + std::to_string(f) + " names no projectile; nothing fired",
                         &Object());
  } else {
    engine::Log::Warning("FireProjectiles: floor " + std::to_string(f) + " has no ranged attack; nothing fired",
                         &Object());
  }

  if (firing == 0) {
    floorUI->BlinkEmptyShot(f);
    // A sweep whose crew has fallen can never release: it ends, and floor 0 fires next.
    if (trebuchetFiringPhase == 1 && floorUI->Alive(f) == 0) {
      trebuchetFiringPhase = 0;
      SelectFloor(0);
    }
    return;
  }
  // Must follow the loop above, which reads the ready count for each defender.
  floorUI->RemoveReadyShooters(f);
  const GameManager* gm = GameManager::instance;
  // The game's computer is side 1; a side 0 that a tool handed to the computer is warned too
  // (in the game's own modes side 0 ignores the call: it is never computer-controlled).
  const float flyTime = TrajectoryTools::CalculateProjectileFlyTime(o, velocity, h);
  if (gm)
    for (Player* warned : gm->players)
      if (warned) warned->AIActivateMage(a, flyTime);
}

// Reuses Volley objects instead of allocating one per shot. The returned pointer raises the count
// to 2, so the same object isn't handed out again while the caller or a routine holds it.
std::shared_ptr<Player::Volley> Player::NextVolley() {
  // Held only here: every routine of that volley has ended or been stopped.
  auto free = std::find_if(volleys_.begin(), volleys_.end(), [](const auto& v) { return v.use_count() == 1; });
  if (free == volleys_.end()) {
    volleys_.push_back(std::make_shared<Volley>());
    // push_back may move the storage and invalidate the iterator, so it is taken afresh.
    free = volleys_.end() - 1;
  }
  Volley& volley = **free;
  // The point list is carried around the reset to keep its memory. It still holds the old points,
  // so the caller has to replace them.
  std::vector<Vec3> points = std::move(volley.aimPoints);
  volley = Volley{};
  volley.aimPoints = std::move(points);
  return *free;
}

void Player::AIActivateMage(Vec3 opponentAimPos, float projectileFlyTime) {
  if (!AIControlled) return;
  // Noted for each shot a computer side is warned of, even when the mage then stays idle, and
  // before ShouldActivateMage is asked.
  incomingVolley.aimPoint = opponentAimPos;
  incomingVolley.flyTime = projectileFlyTime;
  incomingVolley.frame = engine::Time::FrameCount();
  if (ComputerOpponent(*this).ShouldActivateMage(opponentAimPos)) StartRoutine(AIActivateMageRoutine(projectileFlyTime));
}

engine::Routine Player::AIActivateMageRoutine(float flyTime) {
  const float wait = ComputerOpponent(*this).MageWait(flyTime);
  if (wait > 0) co_await engine::WaitSeconds{wait};
  // The mage is set off through the floor buttons' touch handler, as floor 3.
  if (floorUI) floorUI->FloorSelectionTouched(3);
}

// The random delay keeps a crew from moving in step. The state name is read after the wait, so the
// pointer must outlive it; the callers pass string literals. Life is tested after the wait too,
// because the defender may fall during it.
engine::Routine Player::RandomizeAnimTime(CastleUnit* defender, const char* state) {
  const float wait = engine::Random::Range(0.0f, 0.5f);
  if (wait > 0) co_await engine::WaitSeconds{wait};
  if (std::string_view(state) == "Idle") {
    if (!IsDead(defender)) defender->PlayIdle(0);
  } else {
    PlayFromStart(defender, state);
  }
}

// Takes its Volley by value so that the routine's own copy keeps the points alive through the
// wait. The card and its attack are used unchecked: FireProjectiles has already made sure of both.
engine::Routine Player::ProjectileVolleyRoutine(Vec3 start, std::shared_ptr<Volley> volley, const Card* card) {
  const bool trebuchet = card->cardId == Card::CardId::Card_C_Trebuchet;
  const float wait = trebuchet ? engine::Random::Range(0.2f, 0.4f) : engine::Random::Range(0.0f, 0.3f);
  if (wait > 0) co_await engine::WaitSeconds{wait};

  const AttackDataRanged& attack = *card->castleAttack;
  const TrajectoryTools* tools = TrajectoryTools::Current();
  ObjectPooler* pooler = ObjectPooler::instance;
  if (!pooler) {
    engine::Log::Error("ProjectileVolleyRoutine: no object pooler; the volley is lost", &Object());
    co_return;
  }
  const auto& points = volley->aimPoints;
  for (int32_t i = 0; i < attack.projectileAmount; ++i) {
    // The index is shared by the whole volley, so shooters spread over the targets. With three
    // points and two shooters of two projectiles each, the first takes 0 and 1, the second 2 and
    // 0.
    const Vec3 e = points[volley->projectileIndex % points.size()];
    // A target 11 units away gives 0.5 of the full 22. If the curve also returns 0.5 and
    // projectileSpread is 1, the spread is scaled by 0.5 * 3.5 = 1.75.
    const float distanceShare = std::fabs(e.x - start.x) / GVar::maxProjectileSpreadDistance;
    // Without the tools there is no curve, and the full spread applies at any distance.
    const float f = tools ? tools->accuracyDistanceCurve.Evaluate(distanceShare) : 1.0f;
    Vec3 target = e;
    const float exact = engine::Random::Value();
    // A draw below 0.05 leaves the target untouched, so about one shot in twenty is aimed exactly.
    if (exact >= GVar::projectileNoSpreadChance)
      target = e + TrajectoryTools::CalculateProjectileSpread() * (f * GVar::maxProjectileSpreadAmount * attack.projectileSpread);
    // Advanced before the launch, so a projectile the pool can't supply still uses up its target.
    volley->projectileIndex = (volley->projectileIndex + 1) % static_cast<int32_t>(points.size());
    const Vec3 d = TrajectoryTools::CalculateShootingDirection(start, target, volley->velocity, volley->useLowTrajectory);
    Projectile* projectile = Projectile::Launch(start, engine::Quat::LookRotation(d), d * volley->velocity, playerIndex,
                                                *attack.projectileData, GVar::friendlyFireEnabled, nullptr);
    if (!projectile) continue;  // the pool has said why
    ++projectilesFired;
    // Each shooter's first projectile takes the camera, so it ends up following the shooter who
    // launched last.
    if (i == 0 && VerticalSplit()) {
      followTarget->SetTarget(&projectile->Object());
      followTarget->followSpeed = GVar::cameraProjectileFollowSpeed;
    }
  }
}
