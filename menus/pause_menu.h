// The in-match menu: continue the match, or go back to the main menu. Opening it only
// shows it; the match keeps running behind it.
#pragma once

#include "platform/scene/behaviour.h"

class PauseMenu : public engine::Behaviour {
 public:
  static inline PauseMenu* instance = nullptr;

  void Continue();
  void BackToMainMenu();
  // For the match HUD's menu button.
  void Show();
  void Hide();
  bool IsShown() const;

  void OnCreate() override;
  void OnDestroy() override;
};
