// One side's mana display: a fill and the whole number of mana. Hidden for the whole match
// when cards cost no mana.
#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class ManaBar : public engine::Behaviour {
 public:
  engine::Text* amountText = nullptr;  // child 2
  engine::Image* rawMana = nullptr;    // child 0's child 0

  void OnCreate() override;
  // The side's mana, from 0 to maxMana (a debt below 0 shows as a negative number).
  void UpdateUI(float amount);
};
