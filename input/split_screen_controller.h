// Chooses once per match scene how the screen is shared: one view fitted to 16:9 with black
// bars, two views one above the other, or two side by side. The cameras of each layout are
// prepared in the scene; this switches the chosen one on and moves the HUD panels and the
// divider. Its object's children: 0 single view (child 0 the reference camera), 1 horizontal
// rig (child 2 the four panel placeholders), 2 vertical rig (children 0, 1 the follow
// cameras), 3 black bars.
#pragma once

#include "match/execution_order.h"
#include "match/shared_enums.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Camera;
class RectTransform;
class SceneObject;
}  // namespace engine

class SplitScreenController : public engine::Behaviour {
 public:
  using SplitMode = SplitScreenControllerSplitMode;
  // After GameManager's first frame, which writes the override.
  static constexpr int kExecutionOrder = ExecutionOrder::kSplitScreenController;
  static constexpr float kAspect = 16.0f / 9.0f;
  // Screens within this much of 16:9 keep the full view.
  static constexpr float kAspectTolerance = 0.01f;

  // Children of the horizontal rig's placeholders beyond the four panels: each side's status
  // bars (2), then the clock, the menu and restart buttons and the lane depth slider.
  static constexpr int kStatusPlaceholder = 4;
  static constexpr int kClockPlaceholder = 6;

  static inline SplitScreenController* instance = nullptr;

  SplitMode splitMode = SplitMode::None;
  // The view fitted to 16:9 in the single layout; set by the scene.
  engine::Camera* mainCamera = nullptr;
  engine::Camera* splitNoneCamera = nullptr;  // found at creation
  engine::RectTransform* splitRect = nullptr; // the HUD's divider, found at the first frame
  engine::SceneObject* blackBars = nullptr;   // found at creation

  // The mode the match plays in; None when there is no controller.
  static SplitMode CurrentMode() { return instance ? instance->splitMode : SplitMode::None; }

  // `rect` takes the placement of `newRect`.
  static void CopyRectTransformValues(engine::RectTransform& rect, const engine::RectTransform& newRect);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void ApplySingleView();
  void ApplyHorizontal();
  void ApplyVertical();
};
