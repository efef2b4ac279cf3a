#include "match/morale_manager.h"

#include <string>

#include "effects/audio_manager.h"
#include "match/game_manager.h"
#include "match/permanent_data_storage.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "profiles/file_io.h"

void MoraleManager::OnCreate() {
  if (instance && instance != this && !instance->Object().IsDestroyed()) GetWorld().Destroy(&instance->Object());
  instance = this;
}

void MoraleManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

bool MoraleManager::ValidSide(int32_t playerID, const char* caller) {
  if (playerID == 0 || playerID == 1) return true;
  engine::Log::Error(std::string("MoraleManager::") + caller + ": there is no side " + std::to_string(playerID));
  return false;
}

void MoraleManager::SetMaxMorale(int32_t playerID, float playerMaxHealth, bool isCastle) {
  if (!ValidSide(playerID, "SetMaxMorale")) return;
  if (isCastle) {
    const float share = castleMoraleMultiplier * playerMaxHealth * moraleMultiplier;
    playerMaxMorale[playerID] += share;
    playerCastleMorale[playerID] = share;
  } else {
    playerMaxMorale[playerID] += moraleMultiplier * playerMaxHealth;
  }
  playerMorale[playerID] = playerMaxMorale[playerID];
}

void MoraleManager::UpdateMorale(int32_t playerID, float amount) {
  if (Decided() || !ValidSide(playerID, "UpdateMorale")) return;
  playerMorale[playerID] -= amount;
  const float max = playerMaxMorale[playerID];
  // An empty pool (nothing declared) reads as full while it stands.
  const float fill = max > 0 ? playerMorale[playerID] / max : 1;
  if (playerMorale[playerID] > 0) {
    ShowFill(playerID, fill < kMinimumShownFill ? kMinimumShownFill : fill);
    return;
  }
  ShowFill(playerID, fill);
  // Set before anything below runs: disabling a side writes its reserves off through this
  // very function, and those drains must find the match decided.
  playerLost[playerID] = true;
  StartRoutine(WinRoutine());
  if (const GameManager* gm = GameManager::instance) {
    for (Player* player : gm->players) {
      if (!player) continue;
      player->DisablePlayer();
      player->DisablePlayerUI();
    }
  }
}

void MoraleManager::DestroyCastle(int32_t playerID) {
  // Like every drain, ignored once the match is decided: the pools then stay as they ended.
  if (Decided() || !ValidSide(playerID, "DestroyCastle")) return;
  playerMorale[playerID] -= playerCastleMorale[playerID];
  UpdateMorale(playerID, 0);
}

void MoraleManager::UpdateMaxMorale(int32_t playerID, float amount) {
  if (!ValidSide(playerID, "UpdateMaxMorale")) return;
  playerMaxMorale[playerID] += moraleMultiplier * amount;
}

bool MoraleManager::CheckMorale(int32_t playerID) const {
  return (playerID == 0 || playerID == 1) && playerLost[playerID];
}

void MoraleManager::ShowFill(int32_t playerID, float fill) {
  if (engine::Image* bar = playerMoraleBars[playerID]) bar->SetFillAmount(fill < 0 ? 0 : fill);
}

void MoraleManager::StoreCampaignProgress() const {
  const GameManager* gm = GameManager::instance;
  if (!gm || gm->gameMode != GameManager::GameMode::Singleplayer || !playerLost[1]) return;
  // -1 is a match against the computer outside the campaign; a mission already beaten
  // leaves the count as it is.
  const int32_t mission = PermanentDataStorage::currentMission;
  if (mission < 0 || mission != FileIO::LoadCampaignProfile()) return;
  FileIO::SaveCampaignProfile(mission + 1);
}

engine::Routine MoraleManager::WinRoutine() {
  StoreCampaignProgress();
  if (AudioManager* sound = AudioManager::Registered()) {
    sound->StopMusic();
    sound->PlayEffect(AudioManager::Sound::Retreat, 1);
  }

  // On unscaled time: the slow motion itself must not stretch its own length.
  for (float i = 0; i < winDelay; i += engine::Time::UnscaledDeltaTime()) {
    engine::Time::SetTimeScale(1 + (kSlowMotionTimeScale - 1) * i / winDelay);
    co_await engine::WaitFrame{};
  }

  const GameManager* gm = GameManager::instance;
  const bool singleplayer = gm && gm->gameMode == GameManager::GameMode::Singleplayer;
  engine::SceneObject* panel = playerLost[0] ? (singleplayer ? defeatScreen : p2WinScreen) : p1WinScreen;
  if (panel) panel->SetActive(true);
  if (WinScreen) WinScreen->SetActive(true);
  co_await engine::WaitFrame{};

  if (AudioManager* sound = AudioManager::Registered())
    sound->PlayEffect(playerLost[0] && singleplayer ? AudioManager::Sound::Lose : AudioManager::Sound::Win, 1);
}
