#include "units/mage.h"

#include "match/spell_data.h"
#include "platform/render/animator.h"

void Mage::PostInstantiationActions() { deflect.Build(*this); }

bool Mage::OverrideAttackTargetUpdate() {
  if (!card || !card->spellData || !deflect.Ready()) return false;
  if (castingCooldownTimer < 0) {
    CastSpell();
    return true;
  }
  // The casting pause is over: the mage walks on and looks for a target in this same frame.
  if (status == Status::Casting) StopAttacking();
  return false;
}

void Mage::CastSpell() {
  const SpellData& spell = *card->spellData;
  if (animator) animator->Play("SpellDeflect", 0, 0);
  castingCooldownTimer = spell.cooldownTime;
  attackCooldownTimer = spell.castingTime;
  currentVelocity = engine::Vec3::Zero();
  status = Status::Casting;
  StartRoutine(deflect.SpellEffects(*this, spell.castingTime, true));
}
