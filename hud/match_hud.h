// The match's screen furniture that is neither a card nor a floor button: the clock, each
// side's castle health bar and name, the aim read-outs of a slingshot drag, and the menu and
// restart buttons. It only displays what the castles, the aiming and the morale rules tell it.
#pragma once

#include <array>
#include <cstdint>

#include "match/execution_order.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine

class MatchHud : public engine::Behaviour {
 public:
  // Its first frame colours and names the sides, which the match setup must have settled.
  static constexpr int kExecutionOrder = ExecutionOrder::kMatchHud;
  // A castle that still stands shows at least this much bar.
  static constexpr float kMinimumVisibleHealth = 0.04f;

  static inline MatchHud* instance = nullptr;

  // Set by the scene. Child 0 of the HUD's object is the split divider and must stay first.
  engine::Button* menuButton = nullptr;
  engine::Button* restartButton = nullptr;
  engine::Text* matchTimerText = nullptr;
  // The fill of each side's bar; its parent is the whole bar, whose child 1 is the name label.
  std::array<engine::Image*, 2> playerHealthBars{};
  // Per side: the marker at the drag's start; children 0 power line, 1 power text, 2 angle text.
  std::array<engine::RectTransform*, 2> aimStartImages{};
  // Found at creation from the aim markers.
  std::array<engine::RectTransform*, 2> aimPowerLine{};
  std::array<engine::Text*, 2> powerTexts{};
  std::array<engine::Text*, 2> angleTexts{};
  float matchTime = 0;  // scaled seconds since the HUD started
  int32_t seconds = 0;  // seconds part last shown on the clock

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  // A HUD gone with its scene counts as none: the next scene's HUD takes its place.
  void OnDestroy() override;

  void SetPlayerNames();
  // startPos and direction in the HUD's interface units; velocity is the drag's launch speed.
  void SetAimVisuals(int32_t playerIndex, engine::Vec2 startPos, engine::Vec2 direction, float velocity);
  void DisableAimVisuals(int32_t playerIndex);
  void UpdatePlayerHealthBar(int32_t playerIndex, float fillAmount);
  void DisablePlayerHealthBar(int32_t playerIndex);
  // A side has lost: the clock and the menu button go; the restart button stays.
  void DisableMatchHud();
  void I_RestartGame();
  void I_OpenMenu();

 private:
  void TurnReadoutsToFarSide();
  bool IsLive() const { return instance == this; }
  static bool ValidSide(int32_t playerIndex);
};
