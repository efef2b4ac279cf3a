#include "input/split_screen_controller.h"

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "hud/match_hud.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/rect_transform.h"

namespace {

engine::SceneObject* ChildAt(engine::SceneObject* parent, int index) {
  return parent && index < parent->ChildCount() ? parent->GetChild(index) : nullptr;
}

// The panel that holds a side's hand or floor buttons.
engine::RectTransform* PanelOf(const engine::Behaviour* part) {
  engine::SceneObject* panel = part ? part->Object().Parent() : nullptr;
  return panel ? engine::RectTransform::Ensure(*panel) : nullptr;
}

}  // namespace

void SplitScreenController::CopyRectTransformValues(engine::RectTransform& rect, const engine::RectTransform& newRect) {
  rect.SetAnchorMin(newRect.AnchorMin());
  rect.SetAnchorMax(newRect.AnchorMax());
  rect.SetSizeDelta(newRect.SizeDelta());
  rect.SetPivot(newRect.Pivot());
  rect.SetLocalRotation(newRect.LocalRotation());
  rect.SetLocalScale(newRect.LocalScale());
  rect.SetAnchoredPosition(newRect.AnchoredPosition());
}

void SplitScreenController::OnCreate() {
  if (instance && instance != this) {
    GetWorld().Destroy(&Object());
    return;
  }
  instance = this;
  engine::SceneObject* reference = ChildAt(ChildAt(&Object(), 0), 0);
  splitNoneCamera = reference ? reference->GetBehaviour<engine::Camera>() : nullptr;
  blackBars = ChildAt(&Object(), 3);
  if (!splitNoneCamera || !blackBars)
    engine::Log::Warning("SplitScreenController: expects the reference camera at child 0/0 and the black bars at child 3",
                         &Object());
}

void SplitScreenController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SplitScreenController::OnStart() {
  if (instance != this) return;
  engine::SceneObject* hud = MatchHud::instance ? &MatchHud::instance->Object() : nullptr;
  engine::SceneObject* divider = ChildAt(hud, 0);
  splitRect = divider ? divider->GetBehaviour<engine::RectTransform>() : nullptr;
  switch (splitMode) {
    case SplitMode::Unset:
    case SplitMode::None: ApplySingleView(); break;
    case SplitMode::Horizontal: ApplyHorizontal(); break;
    case SplitMode::Vertical: ApplyVertical(); break;
  }
}

void SplitScreenController::ApplySingleView() {
  if (mainCamera && splitNoneCamera) {
    mainCamera->SetClearFlags(splitNoneCamera->ClearFlags());
    mainCamera->SetCullingMask(splitNoneCamera->CullingMask());
  }
  const int width = engine::Input::ScreenWidth(), height = engine::Input::ScreenHeight();
  if (width <= 0 || height <= 0) {
    // No screen to fit to yet: the full view, and the bars stay.
    engine::Log::Warning("SplitScreenController: the screen has no size; the view is not fitted to 16:9");
  } else {
    const float a = static_cast<float>(width) / static_cast<float>(height);
    if (a > kAspect + kAspectTolerance) {
      // Wider than 16:9: bars left and right, and the interface scales by the screen height.
      const float w = kAspect / a;
      if (mainCamera) {
        mainCamera->SetRect({(1 - w) * 0.5f, 0, w, 1});
        for (engine::SceneObject* child : mainCamera->Object().Children())
          if (auto* scaler = child->GetBehaviour<engine::CanvasScaler>()) scaler->SetMatchWidthOrHeight(1);
      }
      if (auto* own = Object().GetBehaviour<engine::CanvasScaler>()) own->SetMatchWidthOrHeight(1);
    } else if (a < kAspect - kAspectTolerance) {
      const float h = a / kAspect;  // narrower: bars above and below
      if (mainCamera) mainCamera->SetRect({0, (1 - h) * 0.5f, 1, h});
    } else if (blackBars) {
      blackBars->SetActive(false);
    }
  }
  if (splitRect) splitRect->Object().SetActive(false);
}

void SplitScreenController::ApplyHorizontal() {
  if (engine::SceneObject* rig = ChildAt(&Object(), 1)) rig->SetActive(true);
  engine::SceneObject* placeholders = ChildAt(ChildAt(&Object(), 1), 2);
  const GameManager* gm = GameManager::instance;
  if (!placeholders || placeholders->ChildCount() < 4 || !gm) {
    engine::Log::Warning("SplitScreenController: the horizontal layout needs four placeholders and the match's sides");
    return;
  }
  for (int side = 0; side < 2; ++side) {
    const Player* player = gm->players[side];
    if (!player) continue;
    engine::RectTransform* panels[2] = {PanelOf(player->floorUI), PanelOf(player->cardUI)};
    for (int k = 0; k < 2; ++k) {
      auto* placeholder = placeholders->GetChild(side * 2 + k)->GetBehaviour<engine::RectTransform>();
      if (panels[k] && placeholder) CopyRectTransformValues(*panels[k], *placeholder);
    }
  }
}

void SplitScreenController::ApplyVertical() {
  if (engine::SceneObject* rig = ChildAt(&Object(), 2)) rig->SetActive(true);
  if (!splitRect) return;
  // A line down the middle, 4 interface units wide, the screen's full height.
  splitRect->SetAnchorMin({0.5f, 0});
  splitRect->SetAnchorMax({0.5f, 1});
  splitRect->SetSizeDelta({4, 0});
}
