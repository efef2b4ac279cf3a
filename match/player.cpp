#include "match/player.h"

#include <algorithm>

#include "effects/audio_manager.h"
#include "effects/follow_target.h"
#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "hud/mana_bar.h"
#include "hud/match_hud.h"
#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/morale_manager.h"
#include "match/permanent_data_storage.h"
#include "platform/core/random.h"
#include "platform/render/particle_system.h"
#include "platform/scene/input.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "units/castle_unit.h"

void Player::OnCreate() {
  isDestroyed = false;
  isActive = true;
  health = maxHealth;
  AIShootAtCastleTimer = GVar::AIShootAtCastleTimer;
}

void Player::OnStart() {
  if (MoraleManager* morale = MoraleManager::instance) morale->SetMaxMorale(playerIndex, maxHealth, true);
}

void Player::OnUpdate() {
  if (isDestroyed || !isActive) return;
  if (GVar::cardsRequireMana && engine::Input::GetKeyDown(engine::Key::F2)) RechargeMana(static_cast<float>(GVar::maxMana));
  if (GVar::cardsRequireMana) RechargeMana(GVar::manaRechargePerSecond * engine::Time::DeltaTime());
}

void Player::CustomStart() {
  if (!PermanentDataStorage::beginGameImmediately) SetDisplayLayers(false);
  if (SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Vertical) {
    engine::SceneObject* rig = SplitScreenController::instance->Object().ChildCount() > 2
                                   ? SplitScreenController::instance->Object().GetChild(2)
                                   : nullptr;
    engine::SceneObject* camera = rig && playerIndex < rig->ChildCount() ? rig->GetChild(playerIndex) : nullptr;
    followTarget = camera ? camera->GetBehaviour<FollowTarget>() : nullptr;
    // The side-by-side cameras see a longer field: each castle moves out by half the extra length.
    const float outward = playerIndex == 0 ? -1.0f : 1.0f;
    Object().SetPosition(Object().Position() + engine::Vec3{outward * GVar::additionalPlayAreaLength / 2, 0, 0});
  }
  const GameManager* gm = GameManager::instance;
  if (playerIndex == 1 && gm && gm->gameMode == GameManager::GameMode::Singleplayer) {
    SetDisplayLayers(false);
    if (aimHelp) aimHelp->SetActive(false);
    AIControlled = true;
    AICardActivationCooldowns.assign(GVar::offenceDeckSize, 0);
    AIShootCooldowns.assign(GVar::defenceDeckSize, 0);
    for (int32_t i = 0; i < GVar::offenceDeckSize; ++i) {
      AIShootCooldowns[i] = GVar::AICooldownBetweenShots;
      AICardActivationCooldowns[i] = GetRandomCardCooldownForAI(i);
    }
  }
}

float Player::GetRandomCardCooldownForAI(int32_t index) const {
  const Card* card = cardUI && index >= 0 && index < CardUI::kSlots ? cardUI->cards[index] : nullptr;
  const float c = card ? card->groundSummonCooldown : 0;
  const float base = engine::Random::Range(0.5f, 1.0f);
  return base + engine::Random::Range(0.1f * c, 0.2f * c);
}

void Player::RechargeMana(float amount) {
  rawMana = std::min(rawMana + amount, static_cast<float>(GVar::maxMana));
  if (manaBar) manaBar->UpdateUI(rawMana);
}

void Player::TakeDamage(float damage) {
  if (isDestroyed) return;
  health -= damage;
  if (health > 0) {
    if (MatchHud::instance) MatchHud::instance->UpdatePlayerHealthBar(playerIndex, health / maxHealth);
    return;
  }
  if (MatchHud::instance) MatchHud::instance->UpdatePlayerHealthBar(playerIndex, 0);
  if (brokenCastle) brokenCastle->SetActive(true);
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
  if (auto* particles = effect->GetChild(0)->GetBehaviour<engine::ParticleSystem>()) particles->Play();
}

void Player::KillDefenders() {
  if (!floorUI) return;
  // Floors 0 to 3 in slot order; each death is counted by the floor and drains the side's morale.
  for (int32_t f = 0; f < FloorSelectionUI::kFloors; ++f)
    for (CastleUnit* defender : floorUI->castleUnits[f])
      if (defender) defender->DeathActions(false);
}

void Player::DisablePlayer() {
  isActive = false;
  if (MatchHud::instance) MatchHud::instance->DisableAimVisuals(playerIndex);
  trebuchetFiringPhase = 0;
  if (cardUI) cardUI->DisableAllCards();
  if (floorUI) floorUI->SetDisabled();
}

void Player::DisablePlayerUI() {
  SetDisplayLayers(false);
  if (MatchHud::instance) MatchHud::instance->DisablePlayerHealthBar(playerIndex);
}

void Player::SetDisplayLayers(bool on) {
  for (engine::Behaviour* part : {static_cast<engine::Behaviour*>(cardUI), static_cast<engine::Behaviour*>(floorUI)}) {
    if (!part || !part->Object().Parent()) continue;
    if (auto* layer = part->Object().Parent()->GetBehaviour<engine::Canvas>()) layer->SetEnabled(on);
  }
}

void Player::SelectFloor(int32_t floor) {
  selectedFloor = floor;
  // A floor without a card keeps the firing mode it had.
  if (floorUI && floor >= 0 && floor < FloorSelectionUI::kFloors && floorUI->cards[floor])
    firingMode = floorUI->cards[floor]->firingMode;
}
