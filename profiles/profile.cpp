#include "profiles/profile.h"

bool Profile::IsValid() const {
  return attackerLoadout.size() == kLoadoutSize && defenderLoadout.size() == kLoadoutSize &&
         attackerAmounts.size() == kLoadoutSize;
}
