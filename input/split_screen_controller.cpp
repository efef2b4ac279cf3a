#include "input/split_screen_controller.h"

#include "hud/card_ui.h"
#include "hud/floor_selection_ui.h"
#include "hud/lane_depth_slider.h"
#include "hud/match_hud.h"
#include "match/game_manager.h"
#include "match/morale_manager.h"
#include "match/player.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace {

engine::SceneObject* ChildAt(engine::SceneObject* parent, int index) {
  return parent && index < parent->ChildCount() ? parent->GetChild(index) : nullptr;
}

// The panel that holds a side's hand or floor buttons, bars or clock: the part's parent.
engine::RectTransform* PanelOf(const engine::Behaviour* part) {
  engine::SceneObject* panel = part ? part->Object().Parent() : nullptr;
  return panel ? engine::RectTransform::Ensure(*panel) : nullptr;
}

engine::RectTransform* RectOf(const engine::Behaviour* part) {
  return part ? part->Object().GetBehaviour<engine::RectTransform>() : nullptr;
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
  // On a screen wider than 16:9 the HUD scales by its height in every layout, as the hands
  // and floors do, so both keep their proportions to each other.
  if (const int w = engine::Input::ScreenWidth(), h = engine::Input::ScreenHeight(); w > 0 && h > 0 && hud &&
      static_cast<float>(w) / static_cast<float>(h) > kAspect + kAspectTolerance)
    if (auto* scaler = hud->GetBehaviour<engine::CanvasScaler>()) scaler->SetMatchWidthOrHeight(1);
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
  const auto copy = [placeholders](int index, engine::RectTransform* target) {
    engine::SceneObject* from = ChildAt(placeholders, index);
    auto* placeholder = from ? from->GetBehaviour<engine::RectTransform>() : nullptr;
    if (target && placeholder) CopyRectTransformValues(*target, *placeholder);
  };
  for (int side = 0; side < 2; ++side) {
    const Player* player = gm->players[side];
    if (!player) continue;
    copy(side * 2, PanelOf(player->floorUI));
    copy(side * 2 + 1, PanelOf(player->cardUI));
  }
  // The HUD's furniture has placeholders of its own after the panels' (absent ones are left
  // where they stand): each side's bars, then the clock, the two buttons and the lane slider.
  const MatchHud* hud = MatchHud::instance;
  if (!hud) return;
  const MoraleManager* morale = MoraleManager::instance;
  for (int side = 0; side < 2; ++side) {
    const engine::Image* fill = hud->playerHealthBars[side];
    copy(kStatusPlaceholder + side, fill ? PanelOf(PanelOf(fill)) : nullptr);
    // The morale bar goes with the side's health bar and name.
    const engine::Image* bar = morale ? morale->playerMoraleBars[side] : nullptr;
    copy(kStatusPlaceholder + side, bar ? PanelOf(PanelOf(bar)) : nullptr);
  }
  copy(kClockPlaceholder, PanelOf(hud->matchTimerText));
  copy(kClockPlaceholder + 1, RectOf(hud->menuButton));
  copy(kClockPlaceholder + 2, RectOf(hud->restartButton));
  const LaneDepthSlider* lane = LaneDepthSlider::instance;
  copy(kClockPlaceholder + 3, lane ? RectOf(lane->laneTargetSlider) : nullptr);
}

void SplitScreenController::ApplyVertical() {
  if (engine::SceneObject* rig = ChildAt(&Object(), 2)) rig->SetActive(true);
  if (!splitRect) return;
  // A line down the middle, 4 interface units wide, the screen's full height.
  splitRect->SetAnchorMin({0.5f, 0});
  splitRect->SetAnchorMax({0.5f, 1});
  splitRect->SetSizeDelta({4, 0});
}
