/*
 * Looks up the fill and the number once at creation, then repaints both from each amount passed
 * in, skipping whichever was not found.
 */
#include "hud/mana_bar.h"

#include <cmath>

#include "match/gvar.h"
#include "match/tools.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

void ManaBar::OnCreate() {
  engine::SceneObject& bar = Object();
  engine::SceneObject* frame = bar.ChildCount() > 0 ? bar.GetChild(0) : nullptr;
  if (frame && frame->ChildCount() > 0) rawMana = frame->GetChild(0)->GetBehaviour<engine::Image>();
  if (bar.ChildCount() > 2) amountText = bar.GetChild(2)->GetBehaviour<engine::Text>();
  if (!rawMana || !amountText) engine::Log::Warning("ManaBar: expects the fill at child 0/0 and the number at child 2", &bar);
  if (!GVar::cardsRequireMana) bar.SetActive(false);
}

void ManaBar::UpdateUI(float amount) {
  // Stops NaN and infinity before the cast to int below, which is undefined for them.
  if (!std::isfinite(amount)) {
    engine::Log::Warning("ManaBar: mana is not a number; the bar keeps what it shows");
    return;
  }
  if (rawMana) rawMana->SetFillAmount(amount / static_cast<float>(GVar::maxMana));
  // Floor rather than a bare cast, which cuts toward zero: 3.9 shows 3, and -0.5 shows -1, not 0.
  if (amountText) amountText->SetText(Tools::GetSmallIntString(static_cast<int>(std::floor(amount))));
}
