/*
 * Prepares a match and later leaves it for the menu. Creation claims the singleton and takes the
 * shared content, which the setup in the first frame depends on. That setup loads a profile for
 * each side, has it judged and hands its cards to the side's hand and floors. From then on each
 * frame watches for the developer keys and for the touch that leaves the result screen.
 */
#include "match/game_manager.h"

#include <string>

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "input/split_screen_controller.h"
#include "match/content_loader.h"
#include "match/gvar.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "match/permanent_data_storage.h"
#include "match/tools.h"
#include "menus/loading_screen.h"
#include "platform/core/log.h"
#include "platform/scene/application.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "profiles/campaign_ai_loadouts.h"
#include "profiles/file_io.h"
#include "profiles/profile_check.h"

namespace {
// The developer keys' blow: more than any castle has.
constexpr float kDebugCastleDamage = 9999;
}  // namespace

void GameManager::OnCreate() {
  // A second instance removes itself before it takes any state, so the first one stays in charge.
  if (instance && instance != this) {
    GetWorld().Destroy(&Object());
    return;
  }
  instance = this;
  if (PermanentDataStorage::overrideGameMode != GameMode::Unset) gameMode = PermanentDataStorage::overrideGameMode;
  engine::Application::SetTargetFrameRate(kTargetFrameRate);
  content_ = ContentLoader::Shared();
  // One catalogue that is already filled is enough to keep both from being replaced.
  if (content_ && allAttackerCards.empty() && allDefenderCards.empty()) {
    allAttackerCards = content_->AllAttackerCards();
    allDefenderCards = content_->AllDefenderCards();
  }
}

void GameManager::OnDestroy() {
  // A rejected duplicate is destroyed too, and without this test it would clear the pointer to the
  // surviving instance.
  if (instance == this) instance = nullptr;
}

void GameManager::OnStart() {
  FileIO::InitializePaths();
  if (PermanentDataStorage::overrideSplitMode != SplitScreenController::SplitMode::Unset && SplitScreenController::instance)
    SplitScreenController::instance->splitMode = PermanentDataStorage::overrideSplitMode;
  SetupPlayerCards();
}

void GameManager::SetupPlayerCards() {
  if (!content_) {
    engine::Log::Error("GameManager: there are no cards to set the match up with");
    return;
  }
  for (int side = 0; side < 2; ++side) {
    if (!players[side]) {
      engine::Log::Error("GameManager: side " + std::to_string(side) + " has no Player");
      continue;
    }
    SetupPlayer(*players[side]);
  }
}

void GameManager::SetupPlayer(Player& player) {
  // Only side 1 in Singleplayer is the computer, which gets the current mission's loadout;
  // otherwise the profile is read for the player's index.
  const bool computer = gameMode == GameMode::Singleplayer && player.playerIndex == 1;
  const Profile stored = computer
                             ? CampaignAILoadouts::LoadCampaignAIProfile(PermanentDataStorage::currentMission, Catalogues())
                             : FileIO::LoadProfile(player.playerIndex, Catalogues());
  SaveJudgement<Profile> judged = ProfileCheck::Judge(stored, *content_);
  for (const ProfileFinding& finding : judged.findings) {
    if (finding.kind == ProfileFinding::Kind::WrongCardId) engine::Log::Error(ProfileCheck::kWrongCardIdLine);
    // A profile of the wrong shape was already replaced, with its line, when it was read.
    if (finding.kind == ProfileFinding::Kind::ReserveClamped) engine::Log::Warning("Profile: " + finding.text);
  }
  // From here on the judged profile counts and not the stored one; judged.used is not read again
  // after the move.
  player.profile = std::move(judged.used);
  const Profile& profile = player.profile;

  if (CardUI* hand = player.cardUI) {
    // Stops at the shorter of slots and loadout, leaving further slots as they were. The amounts
    // share the index, so attackerAmounts must cover at least the entries read here.
    for (size_t i = 0; i < CardUI::kSlots && i < profile.attackerLoadout.size(); ++i) {
      hand->cards[i] = Tools::GetCardWithId(profile.attackerLoadout[i]);
      hand->reserves[i] = profile.attackerAmounts[i];
    }
    hand->InitializeCards();
  }
  if (FloorSelectionUI* floors = player.floorUI) {
    for (size_t i = 0; i < FloorSelectionUI::kFloors && i < profile.defenderLoadout.size(); ++i)
      floors->cards[i] = Tools::GetCardWithId(profile.defenderLoadout[i]);
    floors->InitializeDefenderCards();
  }
  player.CustomStart();
  if (player.floorUI) player.floorUI->InstantiateDefenders();
  player.SelectFloor(0);
}

void GameManager::OnUpdate() {
  if (engine::Application::IsDeveloperMode()) {
    if (engine::Input::GetKeyDown(engine::Key::Alpha1) && players[0]) players[0]->TakeDamage(kDebugCastleDamage);
    if (engine::Input::GetKeyDown(engine::Key::Alpha2) && players[1]) players[1]->TakeDamage(kDebugCastleDamage);
  }
  LeaveResultScreenOnTouch();
}

void GameManager::LeaveResultScreenOnTouch() {
  const MoraleManager* morale = MoraleManager::instance;
  // The null tests must stay in this order, as each pointer is checked before the next test goes
  // through it.
  if (leftResultScreen_ || !morale || !morale->WinScreen || !morale->WinScreen->ActiveInHierarchy()) return;
  // Only a finger that came down this frame: one resting since the slow motion is no answer
  // to the result screen, and would ask for the menu again every frame.
  bool began = engine::Input::GetMouseButtonDown(0);
  for (const engine::Touch& touch : engine::Input::Touches()) began = began || touch.phase == engine::TouchPhase::Began;
  if (!began) return;
  // Makes the call above return early in later frames, so the menu is asked for once.
  leftResultScreen_ = true;
  PermanentDataStorage::beginGameImmediately = false;
  LoadingScreen::GoTo(GVar::GameScene);
}
