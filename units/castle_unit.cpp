/*
 * Gives castle defenders their side's collision layer, reports their deaths to the floor UI, and
 * lets the mage raise a shield. The shield is built after instantiation, and a cast checks that it
 * is ready before starting its routine.
 */
#include "units/castle_unit.h"

#include <string>

#include "hud/floor_selection_ui.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/player.h"
#include "match/spell_data.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"

void CastleUnit::PlayIdle(float normalizedTime) {
  if (status == Status::Dead || !animator) return;
  animator->Play("Idle", 0, normalizedTime);
}

void CastleUnit::PostInitializeUnit() {
  // Volleys look for defenders on their own layer, apart from the side's field units.
  if (_collider) _collider->SetLayer(playerIndex == 0 ? GVar::LAYER_P1_CASTLE_UNITS : GVar::LAYER_P2_CASTLE_UNITS);
}

void CastleUnit::PostDeathActions() {
  const GameManager* gm = GameManager::instance;
  // With an index other than 0 or 1 the players array is not read; side stays null and the death
  // goes unreported.
  Player* side = gm && (playerIndex == 0 || playerIndex == 1) ? gm->players[playerIndex] : nullptr;
  if (side && side->floorUI) side->floorUI->DefenderDied(floorIndex);
}

void Castle_Mage::PostInstantiationActions() { deflect.Build(*this); }

bool Castle_Mage::CastSpell() {
  // A missing card leaves spell null, so the cast returns false before any animation or routine
  // starts.
  const SpellData* spell = card ? card->spellData : nullptr;
  if (!spell || !deflect.Ready()) {
    engine::Log::Warning("Castle mage of side " + std::to_string(playerIndex) +
                         " has no shield to raise; the spell floor stays loaded", &Object());
    return false;
  }
  if (animator) animator->Play("SpellDeflect", 0, 0);
  StartRoutine(deflect.SpellEffects(*this, spell->castingTime, false));
  return true;
}
