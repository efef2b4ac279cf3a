#include "hud/match_hud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "input/split_screen_controller.h"
#include "match/game_manager.h"
#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "match/tools.h"
#include "menus/loading_screen.h"
#include "menus/pause_menu.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/ui/ui.h"

namespace {

constexpr float kRadiansToDegrees = 57.29577951308232f;

// The label of a side's name: child 1 of the whole bar, the fill's parent.
engine::Text* NameLabel(engine::Image* fill) {
  engine::SceneObject* bar = fill ? fill->Object().Parent() : nullptr;
  engine::SceneObject* label = bar && bar->ChildCount() > 1 ? bar->GetChild(1) : nullptr;
  return label ? label->GetBehaviour<engine::Text>() : nullptr;
}

template <typename T>
T* ChildBehaviour(engine::SceneObject& parent, int index) {
  return index < parent.ChildCount() ? parent.GetChild(index)->GetBehaviour<T>() : nullptr;
}

}  // namespace

bool MatchHud::ValidSide(int32_t playerIndex) {
  if (playerIndex == 0 || playerIndex == 1) return true;
  engine::Log::Warning("MatchHud: there is no side " + std::to_string(playerIndex));
  return false;
}

void MatchHud::OnCreate() {
  // A second live HUD stays inert.
  if (instance && instance != this) return;
  instance = this;
  for (int i = 0; i < 2; ++i) {
    if (!aimStartImages[i]) {
      engine::Log::Warning("MatchHud: side " + std::to_string(i) + " has no aim marker", &Object());
      continue;
    }
    engine::SceneObject& marker = aimStartImages[i]->Object();
    aimPowerLine[i] = ChildBehaviour<engine::RectTransform>(marker, 0);
    powerTexts[i] = ChildBehaviour<engine::Text>(marker, 1);
    angleTexts[i] = ChildBehaviour<engine::Text>(marker, 2);
  }
  if (!PermanentDataStorage::beginGameImmediately) {
    // The main menu stands over the battlefield: the HUD stays out of sight.
    if (auto* layer = Object().GetBehaviour<engine::Canvas>()) layer->SetEnabled(false);
  }
}

void MatchHud::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void MatchHud::OnStart() {
  if (!IsLive()) return;
  // The side colours are the match's: read once the match is set up.
  const GameManager* gm = GameManager::instance;
  for (int i = 0; i < 2; ++i) {
    const engine::Color* colour = gm ? gm->PlayerColor(i) : nullptr;
    if (playerHealthBars[i] && colour) playerHealthBars[i]->SetColor(*colour);
  }
  SetPlayerNames();
  if (SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Horizontal) TurnReadoutsToFarSide();
}

void MatchHud::TurnReadoutsToFarSide() {
  // Side 1 sits across the screen: its power and angle texts turn half round about the marker,
  // so they read upright, power above and angle below, from that seat.
  for (engine::Text* label : {powerTexts[1], angleTexts[1]}) {
    auto* rt = label ? label->Object().GetBehaviour<engine::RectTransform>() : nullptr;
    if (!rt) continue;
    rt->SetAnchoredPosition(-rt->AnchoredPosition());
    rt->SetLocalRotation(engine::Quat::Euler({0, 0, 180}));
  }
}

void MatchHud::SetPlayerNames() {
  const GameManager* gm = GameManager::instance;
  for (int i = 0; i < 2; ++i) {
    engine::Text* label = NameLabel(playerHealthBars[i]);
    if (!label) continue;
    if (const engine::Color* colour = gm ? gm->PlayerColor(i) : nullptr) label->SetColor(*colour);
    const Player* player = gm ? gm->players[i] : nullptr;
    const std::optional<std::string>& name = player ? player->profile.playerName : std::optional<std::string>{};
    label->SetText(name && GVar::IsValidName(*name) ? *name : GVar::GetRandomPlayerID());
  }
}

void MatchHud::OnUpdate() {
  if (!IsLive()) return;
  matchTime += engine::Time::DeltaTime();
  const int32_t minutes = static_cast<int32_t>(std::floor(matchTime / 60));
  const int32_t secs = static_cast<int32_t>(std::floor(matchTime)) - minutes * 60;
  // The scene's own clock text stays until the first second has passed.
  if (secs == seconds) return;
  seconds = secs;
  if (!matchTimerText) return;
  std::string text = std::to_string(minutes) + ":";
  if (secs < 10) text += '0';
  text += Tools::GetSmallIntString(secs);
  matchTimerText->SetText(text);
}

void MatchHud::SetAimVisuals(int32_t playerIndex, engine::Vec2 startPos, engine::Vec2 direction, float velocity) {
  if (!ValidSide(playerIndex) || !aimStartImages[playerIndex]) return;
  aimStartImages[playerIndex]->Object().SetActive(true);
  aimStartImages[playerIndex]->SetAnchoredPosition(startPos);

  // `direction` is the drag as the side's player sees it (the input turned side 1's drags of
  // the horizontal layout over already): the angle read-out is the elevation the shot takes.
  // The power line lies along the finger on the screen, so for that side it turns back.
  const engine::Vec2 seen = direction;
  engine::Vec2 onScreen = direction;
  if (playerIndex == 1 && SplitScreenController::CurrentMode() == SplitScreenController::SplitMode::Horizontal)
    onScreen = {onScreen.x, -onScreen.y};

  if (powerTexts[playerIndex]) {
    const int power = static_cast<int>(std::floor(velocity / GVar::maxProjectileVelocity * 100));
    powerTexts[playerIndex]->SetText(Tools::GetSmallIntString(power) + "%");
  }

  // The drag is a pull-back: the angle is measured from the horizontal pointing away from
  // the enemy, positive when pulling back and down.
  const float o = playerIndex == 1 ? -1.0f : 1.0f;
  const auto signedAngle = [o](engine::Vec2 d) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    const float a = length > 0 ? std::acos(std::clamp(-o * d.x / length, -1.0f, 1.0f)) * kRadiansToDegrees : 0;
    return d.y > 0 ? -a : a;
  };
  if (angleTexts[playerIndex]) {
    const float A = signedAngle(seen);
    // Halves go to the even neighbour (the default rounding mode).
    const int whole = static_cast<int>(std::nearbyint(std::fabs(A)));
    angleTexts[playerIndex]->SetText((seen.y > 0 ? "-" : "") + Tools::GetSmallIntString(whole) + "°");
  }
  if (engine::RectTransform* line = aimPowerLine[playerIndex]) {
    line->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, std::sqrt(onScreen.x * onScreen.x + onScreen.y * onScreen.y));
    line->SetLocalRotation(engine::Quat::Euler({0, 0, o * signedAngle(onScreen)}));
  }
}

void MatchHud::DisableAimVisuals(int32_t playerIndex) {
  if (!ValidSide(playerIndex) || !aimStartImages[playerIndex]) return;
  aimStartImages[playerIndex]->Object().SetActive(false);
}

void MatchHud::UpdatePlayerHealthBar(int32_t playerIndex, float fillAmount) {
  if (!ValidSide(playerIndex) || !playerHealthBars[playerIndex]) return;
  if (!std::isfinite(fillAmount)) {
    engine::Log::Warning("MatchHud: health bar fill is not a number; the bar keeps its fill");
    return;
  }
  // A castle below zero has fallen as surely as one at zero.
  if (fillAmount <= 0) {
    playerHealthBars[playerIndex]->SetFillAmount(0);
    DisablePlayerHealthBar(playerIndex);
    return;
  }
  playerHealthBars[playerIndex]->SetFillAmount(std::max(fillAmount, kMinimumVisibleHealth));
}

void MatchHud::DisablePlayerHealthBar(int32_t playerIndex) {
  if (!ValidSide(playerIndex) || !playerHealthBars[playerIndex]) return;
  if (engine::SceneObject* bar = playerHealthBars[playerIndex]->Object().Parent()) bar->SetActive(false);
}

void MatchHud::DisableMatchHud() {
  if (matchTimerText) matchTimerText->Object().SetActive(false);
  if (menuButton) menuButton->Object().SetActive(false);
}

void MatchHud::I_RestartGame() {
  // While a load runs the request is refused, and the next match's mode is left alone.
  if (LoadingScreen::RefusesSceneChange(GVar::GameScene)) return;
  engine::Time::SetTimeScale(1);
  if (GameManager::instance) PermanentDataStorage::overrideGameMode = GameManager::instance->gameMode;
  LoadingScreen::GoTo(GVar::GameScene);
}

void MatchHud::I_OpenMenu() {
  if (PauseMenu::instance)
    PauseMenu::instance->Show();
  else
    engine::Log::Warning("MatchHud: there is no pause menu to open");
}
