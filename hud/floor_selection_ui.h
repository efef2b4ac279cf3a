// A side's four castle floors: the defender card of each floor, its defenders (made once per
// match at the side's shoot positions), how many are ready and how many have died, and the
// floor's selector button (frame, card icon, ready count).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "match/card.h"
#include "match/execution_order.h"
#include "match/gvar.h"
#include "platform/core/color.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Image;
class SceneObject;
class Text;
}  // namespace engine
class CastleUnit;
class Player;

class FloorSelectionUI : public engine::Behaviour {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::kFloorSelectionUI;
  static constexpr int kFloors = GVar::defenceDeckSize;
  // Floor 0's archers stand in two rows of ten, 3.4 world units across the battlefield.
  static constexpr float kFormationScale = 3.4f;
  // A floor button's children, by index: the frame, the card icon, and the holder of the
  // ready count (its child 0).
  static constexpr int kFrameChild = 1;
  static constexpr int kIconChild = 2;
  static constexpr int kReadyCountChild = 3;
  // The icon's flash when its floor becomes ready, and its blink at an empty shot.
  static constexpr engine::Color kFlashColour{1, 1, 1, 1};
  static constexpr engine::Color kEmptyShotColour{0.5f, 0, 0, 1};

  int32_t playerIndex = 0;
  std::array<const Card*, kFloors> cards{};
  // The loadout panel's entries (debug loadout mode); none in a match scene yet.
  engine::SceneObject* loadoutHUDCards = nullptr;
  std::string loadoutCardTemplate;
  std::array<int32_t, kFloors> shootersReady{};
  std::array<engine::Image*, kFloors> floorCardIcon{};
  // Per floor, in creation order; sized 20, 3, 2, 1 when the defenders are made.
  std::array<std::vector<CastleUnit*>, kFloors> castleUnits;
  std::array<int32_t, kFloors> deadShooters{};
  std::array<engine::Image*, kFloors> floorSelectionImages{};
  std::array<engine::Text*, kFloors> shootersReadyText{};
  std::array<float, kFloors> cardCooldowns{};
  int32_t loadoutChangeCardIndex = 0;

  // Finds each floor button's frame, icon and label; each icon gets a material of its own.
  void OnCreate() override;
  // Floors 0 and 3 start loaded; 1 and 2 count down from their full reload time.
  void OnStart() override;
  void OnUpdate() override;

  // Each floor's icon shows its card, and every floor's countdown restarts.
  void InitializeDefenderCards();
  // Copies each floor card's template onto the floor (once per match). A card whose template
  // is not registered mans its floor with castle archers; a slot that still gets no defender
  // counts as dead from the start.
  void InstantiateDefenders();
  // A touch on floor `floorIndex`'s button.
  void FloorSelectionTouched(int32_t floorIndex);
  // The floor has fired: empty, counting down again, and floor 0 selected.
  void RemoveReadyShooters(int32_t floorIndex);
  void DefenderDied(int32_t floorIndex);
  // Greys every frame once; the per-frame refresh paints them by state again afterwards.
  void SetDisabled();
  // Every floor fully ready at once.
  void RefreshCooldowns();
  // Puts `card` on floor loadoutChangeCardIndex and saves it in the side's loadout.
  void ChangeCard(const Card* card);
  void AddReadyShooter(int32_t floorIndex);
  // The answer to a shot from a floor with nothing ready: the icon blinks dark red.
  void BlinkEmptyShot(int32_t floorIndex);

  int32_t Alive(int32_t floorIndex) const;
  // Loaded: every living defender ready, and at least one living (a dead floor never is).
  bool IsLoaded(int32_t floorIndex) const;

  // The 20 places of floor 0's formation, before scaling and mirroring: row r, column c at
  // index 10r + c; the back row stands 2/27 behind and half a column aside.
  static std::array<engine::Vec3, 20> FormationOffsets();

 private:
  Player* Owner() const;
  // The card's reload time, as the share of the countdown divides by it (at least a hair).
  float ReloadTime(int32_t floorIndex) const;
  // `byTouch` is false when the game itself moves the selection back to floor 0.
  void SelectFloorButton(int32_t floorIndex, bool byTouch);
  void UpdateShootersReadyText(int32_t floorIndex);
  void UpdateDefenderUI(int32_t floorIndex);
  void SetFrameColour(int32_t floorIndex, int colourEntry);
  void FlashIcon(int32_t floorIndex);
  void OpenLoadoutMenu(int32_t handIndex);
  CastleUnit* MakeDefender(const Card& card, engine::Vec3 at, std::set<std::string, std::less<>>& reported);
};
