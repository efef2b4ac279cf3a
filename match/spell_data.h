#pragma once

#include <string>

#include "match/shared_enums.h"

struct SpellData {
  SpellId id = SpellId::Deflect;
  // Name of the spell's effect object template (the deflect shield); "template" is a C++
  // keyword, hence the underscore.
  std::string template_;
  // Cast to effect; also enters the computer opponent's shield timing.
  float castingTime = 0;
  // A caster starts a match with this cooldown running.
  float cooldownTime = 0;
  float spellDuration = 0;
};
