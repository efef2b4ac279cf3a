// The pause menu of "GameScene": a dimmed screen with two buttons, hidden until the match
// HUD's menu button shows it.
#include <string>

#include "match/gvar.h"
#include "menus/pause_menu.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "scenes/interface_parts.h"
#include "scenes/scene_registry.h"

using namespace engine;

namespace {

constexpr int kPauseSortOrder = 1000;  // above the match HUD
constexpr Color kDim{0, 0, 0, 0.6f};
constexpr Color kPanel{0.11f, 0.12f, 0.16f, 0.96f};
constexpr Color kGold{0.93f, 0.74f, 0.33f, 1};
constexpr Color kButton{0.22f, 0.25f, 0.33f, 1};
constexpr Color kLabel{0.95f, 0.95f, 0.97f, 1};
constexpr Vec2 kButtonSize{520, 110};

void BuildPauseMenu(World& world) {
  SceneObject* root = world.CreateObject("PauseMenu");
  root->AddBehaviour<Canvas>()->SetSortOrder(kPauseSortOrder);
  root->AddBehaviour<CanvasScaler>();
  PauseMenu* menu = root->AddBehaviour<PauseMenu>();

  // Stops touches reaching the match while the menu is open.
  StretchElement(world, root, "Dim")->Object().AddBehaviour<Image>()->SetColor(kDim);
  SceneObject* panel = &PlaceElement(world, root, "Panel", {0.5f, 0.5f}, {0, 0}, {680, 520})->Object();
  panel->AddBehaviour<Image>()->SetColor(kPanel);
  AddLabel(PlaceElement(world, panel, "Title", {0.5f, 1}, {0, -80}, {600, 110})->Object(), "Paused", 80, kGold);
  AddLabelledButton(world, panel, "Continue", {0, -10}, kButtonSize, kButton, "Continue", kLabel,
                    [menu] { menu->Continue(); });
  AddLabelledButton(world, panel, "MainMenu", {0, -150}, kButtonSize, kButton, "Main menu", kLabel,
                    [menu] { menu->BackToMainMenu(); });
}

const RegisterSceneContribution kPauseMenu{std::string(GVar::GameScene), 900, "PauseMenu", BuildPauseMenu};

}  // namespace
