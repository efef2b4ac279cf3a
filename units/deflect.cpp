/*
 * Makes one shield object per caster and shows it again at each cast. Build creates it hidden and
 * stores two colour sets for its particle effects. SpellEffects then writes the caster's side
 * colours at once, waits out the casting time and shows the shield where the caster stands. Build
 * has to come first: until it has made a shield, the later steps find null pointers and change
 * nothing.
 */
#include "units/deflect.h"

#include <string>
#include <vector>

#include "effects/disable_timer.h"
#include "match/gvar.h"
#include "match/spell_data.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "units/unit.h"

using engine::Gradient;

namespace {

const SpellData* SpellOf(const Unit& caster) { return caster.card ? caster.card->spellData : nullptr; }

}  // namespace

Gradient Deflect::Recoloured(const Gradient& gradient) {
  std::vector<engine::ColorKey> colours = gradient.ColorKeys();
  // The braces build a whole new colour before it is assigned, so no channel is read after being
  // overwritten: (1, 0.5, 0, 1) becomes (0, 1, 0.5, 1).
  for (engine::ColorKey& key : colours) key.color = {key.color.b, key.color.r, key.color.g, key.color.a};
  Gradient out;
  std::string error;
  // The keys came from a valid gradient; only their colours changed.
  if (!Gradient::Create(colours, gradient.AlphaKeys(), out, error)) return gradient;
  return out;
}

void Deflect::Build(const Unit& caster) {
  const SpellData* spell = SpellOf(caster);
  engine::SceneObject& at = caster.Object();
  if (!spell) {
    engine::Log::Error("Deflect: caster '" + at.Name() + "' has a card without a spell", &at);
    return;
  }
  engine::World& world = at.GetWorld();
  deflectTransform = world.Templates().Instantiate(spell->template_, at.Position(), engine::Quat::Identity());
  if (!deflectTransform) return;  // the template library said why
  deflectTransform->SetLocalPosition(engine::Vec3::Zero());
  deflectTransform->SetActive(false);
  if (!deflectTransform->GetBehaviour<DisableTimer>())
    engine::Log::Error("Deflect: shield '" + spell->template_ + "' has no DisableTimer; it stays up once raised",
                       deflectTransform);

  engine::SceneObject* effect = deflectTransform;
  for (int i = 0; i < kEffectCount; ++i) {
    // Each pass goes one level deeper through the first child. A missing level ends the walk,
    // since the deeper ones hang from it; its slot and the later ones stay null, and Tint skips
    // them.
    effect = effect->ChildCount() > 0 ? effect->GetChild(0) : nullptr;
    engine::ParticleSystem* system = effect ? effect->GetBehaviour<engine::ParticleSystem>() : nullptr;
    if (!system) {
      engine::Log::Error("Deflect: shield '" + spell->template_ + "' lacks particle effect " + std::to_string(i) +
                             "; it keeps its authored colours",
                         deflectTransform);
      break;
    }
    system->Settings().useColorOverLifetime = true;
    colorModules[i] = &system->Settings().colorOverLifetime;
    // The authored colours must be copied before the first Tint, which overwrites the live
    // gradient that colorModules points to.
    p1Colors[i] = *colorModules[i];
    p2Colors[i] = Recoloured(p1Colors[i]);
  }
}

void Deflect::Tint(int32_t side) {
  const auto& colours = side == 1 ? p2Colors : p1Colors;
  for (int i = 0; i < kEffectCount; ++i)
    if (colorModules[i]) *colorModules[i] = colours[i];
  // The dome (child 1, when the shield has one) takes the middle of the first effect's colours.
  if (deflectTransform && deflectTransform->ChildCount() > 1 && colorModules[0]) {
    if (auto* dome = deflectTransform->GetChild(1)->GetBehaviour<engine::MeshRenderer>()) {
      engine::Material& material = dome->GetMaterial();
      engine::Color tint = colours[0].Evaluate(0.5f);
      // The dome keeps its own opacity; only red, green and blue come from the gradient.
      tint.a = material.MainColor().a;
      material.SetMainColor(tint);
    }
  }
}

void Deflect::Raise(const Unit& caster) {
  const SpellData* spell = SpellOf(caster);
  if (!deflectTransform || !spell) return;
  // A cast while the shield is still up moves that shield and starts its time again.
  deflectTransform->SetPosition(caster.Object().Position());
  deflectTransform->SetActive(true);
  if (auto* timer = deflectTransform->GetBehaviour<DisableTimer>()) timer->timer = spell->spellDuration;
  deflectTransform->SetLayer(caster.playerIndex == 1 ? GVar::LAYER_P2_DEFLECT : GVar::LAYER_P1_DEFLECT);
}

// The routine holds the caster by reference across the wait, so the caster object must outlive it.
// The status check comes after the wait, to catch a death during the cast.
engine::Routine Deflect::SpellEffects(const Unit& caster, float castingTime, bool casterMustLive) {
  Tint(caster.playerIndex);
  co_await engine::WaitSeconds{castingTime};
  if (casterMustLive && caster.status == Unit::Status::Dead) co_return;
  Raise(caster);
}
