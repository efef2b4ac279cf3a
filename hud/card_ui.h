// A side's hand of four unit cards: the card of each slot, how many more times it may be
// played, its countdown, and the slot's face (frame, picture, reserve count, mana cost). A
// finger and the computer opponent both play through CardTouched.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/gvar.h"
#include "platform/core/color.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Image;
class SceneObject;
class Text;
}  // namespace engine
class Player;

class CardUI : public engine::Behaviour {
 public:
  // How a card without a sprite is drawn: its picture in a colour of its own with a glyph
  // (the picture's child 1) over it, and its name as the caption (child 0).
  struct CardPicture {
    std::string card;  // the card's name
    std::string glyph;
    engine::Color colour;
  };

  static constexpr int kExecutionOrder = ExecutionOrder::kCardUI;
  static constexpr int kSlots = GVar::offenceDeckSize;
  // A slot's children, by index: the frame, the card picture, the holder of the reserve
  // count and the holder of the mana cost (each holder's label is its child 0).
  static constexpr int kFrameChild = 1;
  static constexpr int kPictureChild = 2;
  static constexpr int kReserveChild = 3;
  static constexpr int kManaCostChild = 4;
  // The picture's flash when its slot becomes ready.
  static constexpr engine::Color kFlashColour{1, 1, 1, 1};
  // What a reserve count looks like before its number: a small "X".
  static constexpr const char* kReservePrefix = "<size=-10>X</size>";

  int32_t playerIndex = 0;
  std::array<const Card*, kSlots> cards{};
  // The loadout panel's entries (debug loadout mode); none in a match scene yet.
  engine::SceneObject* loadoutHUDCards = nullptr;
  std::string loadoutCardTemplate;
  int32_t loadoutChangeCardIndex = 0;
  std::vector<CardPicture> cardPictures;
  // The picture of a card that has neither a sprite nor an entry in cardPictures.
  engine::Color defaultPictureColour{0.3f, 0.36f, 0.46f, 1};
  std::array<bool, kSlots> unitReady{};
  std::array<int32_t, 4> reserves{};
  std::array<engine::Image*, kSlots> cardImages{};
  std::array<engine::Image*, kSlots> cardSelectionImages{};
  std::array<engine::Text*, kSlots> unitsReadyText{};
  std::array<engine::Text*, kSlots> manaCostText{};
  // Scaled seconds left of each slot's countdown.
  std::array<float, kSlots> cardCooldowns{};

  // Finds each slot's frame, picture and labels; each picture gets a material of its own.
  void OnCreate() override;
  // Slot 0 ready, the others counting down; the reserves' hit points become the side's unit
  // morale.
  void OnStart() override;
  void OnUpdate() override;

  // A touch on slot `handIndex`, from its button or from the computer opponent. Touches that
  // cannot be honoured (side out of play, slot not ready, too little mana) do nothing.
  void CardTouched(int32_t handIndex);
  // Shows each slot's card picture; called once `cards` and `reserves` are filled and after
  // every card change. Countdowns, readiness and reserves stay as they are.
  void InitializeCards();
  // The slot's frame colour, fill and greying from its state.
  void UpdateUnitSpawnUI(int32_t handIndex);
  void UpdateUnitSpawnText(int32_t handIndex);
  // Every slot that still has a card and reserves is ready at once; an exhausted slot stays
  // exhausted.
  void RefreshCooldowns();
  // The side is out of play: the unplayed reserves are written off as lost morale, one drain
  // per slot; no reserves left, nothing ready.
  void DisableAllCards();
  // Puts `card` into slot loadoutChangeCardIndex (keeping its reserves and countdown) and
  // saves it in the side's loadout.
  void ChangeCard(const Card* card);
  // Puts `card` with `reserveCount` plays into slot `index`, without saving.
  void ChangeCardLoadout(const Card* card, int32_t index, int32_t reserveCount);
  // What the slot's unplayed reserves are worth in hit points (0 without a card).
  float ReserveHitPoints(size_t slot) const;
  // A card in the slot and plays left: the only slots that may ever be ready.
  bool HasPlaysLeft(int32_t handIndex) const;

 private:
  std::string reserveText_;  // the reserve label's text, rebuilt in place
  Player* Owner() const;
  // Sends the slot's squad into a random lane and restarts its countdown, or exhausts it.
  void SpawnUnit(int32_t handIndex);
  void OpenLoadoutMenu(int32_t handIndex);
  // The side's loadout panel, or null when the scene has none.
  engine::SceneObject* LoadoutPanel() const;
  void SetFrameColour(int32_t handIndex, int colourEntry);
};
