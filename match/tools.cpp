/*
 * Answers match-wide questions from GameManager::instance, read afresh on every call, so results
 * follow the current players and loadouts. Without a GameManager these lookups give null or false.
 * The projectile check goes from player to loadout to card id, resolves the id to a card, then
 * inspects that card's attacks. The Tools object itself only claims the singleton and fills the
 * number texts; the static functions can be called without it.
 */
#include "match/tools.h"

#include <algorithm>

#include "match/attack_data_ranged.h"
#include "match/enum_names.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/projectile_data.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/scene/world.h"

// Set during static initialization, so another file's static initializer must not rely on them:
// the order between files is not defined.
const int Tools::cooldownID = engine::Material::CooldownId();
const int Tools::colorOnID = engine::Material::ColorOnId();
const int Tools::colorID = engine::Material::ColorId();
const int Tools::flashColorID = engine::Material::FlashColorId();
const int Tools::flashAmountID = engine::Material::FlashAmountId();

void Tools::OnCreate() {
  if (instance && instance != this) {
    // A second Tools removes its whole object and returns before it touches the instance or the
    // cache.
    GetWorld().Destroy(&Object());
    return;
  }
  instance = this;
  for (int i = 0; i < kSmallIntCount; ++i) smallIntString[i] = std::to_string(i);
}

void Tools::OnDestroy() {
  // The comparison keeps a destroyed duplicate from clearing the instance that is still in use.
  if (instance == this) instance = nullptr;
}

const std::string& Tools::GetSmallIntString(int i) {
  if (i >= 0 && i < kSmallIntCount && !smallIntString[i].empty()) return smallIntString[i];
  // Outside the cache (or before the singleton exists): still the right text, at the cost
  // of one string.
  static std::string uncached;
  // All uncached calls share this one string, so a returned reference changes its text at the next
  // such call; copy it to keep it.
  uncached = std::to_string(i);
  return uncached;
}

float Tools::CalculateVelocityFromSwipeLength(float swipeLength) {
  // Linear up to full power: a swipe as long as projectilePowerSensitivity gives
  // maxProjectileVelocity, half of it gives half. The clamp lifts short swipes to the minimum and
  // caps longer ones.
  const float speed = swipeLength / GVar::projectilePowerSensitivity * GVar::maxProjectileVelocity;
  return std::clamp(speed, GVar::minProjectileVelocity, GVar::maxProjectileVelocity);
}

const Card* Tools::GetCardWithId(Card::CardId id) {
  if (const GameManager* gm = GameManager::instance) {
    for (const Card* card : gm->allAttackerCards)
      if (card && card->cardId == id) return card;
    for (const Card* card : gm->allDefenderCards)
      if (card && card->cardId == id) return card;
  }
  engine::Log::Error(std::string(ToString(id)) + " not found");
  return nullptr;
}

Player* Tools::GetOpponent(int32_t playerIndex) {
  const GameManager* gm = GameManager::instance;
  if (!gm || (playerIndex != 0 && playerIndex != 1)) return nullptr;
  // Swaps the two sides: 1 - 0 = 1 and 1 - 1 = 0, hence the index check above.
  return gm->players[1 - playerIndex];
}

bool Tools::LoadoutsContainUnit(Card::CardId id) {
  const GameManager* gm = GameManager::instance;
  if (!gm) return false;
  for (const Player* player : gm->players) {
    if (!player) continue;
    // Only the attacker loadout is searched; a defender card's id is not found here.
    const auto& loadout = player->profile.attackerLoadout;
    if (std::find(loadout.begin(), loadout.end(), id) != loadout.end()) return true;
  }
  return false;
}

bool Tools::LoadoutsContainProjectile(ProjectileId id) {
  const GameManager* gm = GameManager::instance;
  if (!gm) return false;
  for (const Player* player : gm->players) {
    if (!player) continue;
    // Both loadouts count, since castle defenders fire projectiles too. An id without a card logs
    // an error and counts as no match.
    for (const auto* loadout : {&player->profile.attackerLoadout, &player->profile.defenderLoadout})
      for (Card::CardId cardId : *loadout)
        if (CardContainsProjectile(GetCardWithId(cardId), id)) return true;
  }
  return false;
}

// Tests every ranged attack a card can hold; one match is enough, and unset attacks or attacks
// without projectile data are skipped.
bool Tools::CardContainsProjectile(const Card* card, ProjectileId id) {
  if (!card) return false;
  const auto fires = [id](const AttackDataRanged* attack) {
    return attack && attack->projectileData && attack->projectileData->projectileId == id;
  };
  if (fires(card->castleAttack) || fires(card->rangedAttack) || fires(card->deathAttack)) return true;
  return std::any_of(card->specialRangedAttackArray.begin(), card->specialRangedAttackArray.end(), fires);
}

std::string Tools::GetCardName(const Card* card) {
  if (!card) return "Unknown";
  switch (card->cardId) {
    case Card::CardId::Card_Grunt: return "Grunt";
    case Card::CardId::Card_Archer: return "Archer";
    case Card::CardId::Card_Giant: return "Giant";
    case Card::CardId::Card_Knight: return "Knight";
    case Card::CardId::Card_Dragon: return "Dragon";
    case Card::CardId::Card_Ogre: return "Ogre";
    case Card::CardId::Card_Horse: return "Horse";
    // Shares its text with Card_Archer, as the two mages do, so a name does not identify a card.
    case Card::CardId::Card_C_Archer: return "Archer";
    case Card::CardId::Card_C_Ballista: return "Ballista";
    case Card::CardId::Card_C_Trebuchet: return "Trebuchet";
    case Card::CardId::Card_C_Mage: return "Mage";
    case Card::CardId::Card_Mage: return "Mage";
  }
  return "Unknown";
}
