#include "menus/pause_menu.h"

#include "match/gvar.h"
#include "match/permanent_data_storage.h"
#include "menus/loading_screen.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"

void PauseMenu::OnCreate() {
  if (instance && instance != this) {
    // Switched off at once as well, so a second menu is never drawn for the frame it has left.
    GetWorld().DestroyImmediate(&Object());
    return;
  }
  instance = this;
  Hide();
}

void PauseMenu::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PauseMenu::Continue() {
  engine::Time::SetTimeScale(1);
  Hide();
}

void PauseMenu::BackToMainMenu() {
  if (LoadingScreen::RefusesSceneChange(GVar::GameScene)) return;
  PermanentDataStorage::beginGameImmediately = false;
  LoadingScreen::GoTo(GVar::GameScene);
}

void PauseMenu::Show() { Object().SetActive(true); }

void PauseMenu::Hide() { Object().SetActive(false); }

bool PauseMenu::IsShown() const { return Object().ActiveSelf(); }
