#include "hud/lane_depth_slider.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/object_template.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/slider.h"

namespace {
// The slider's three settings, -1, 0 and 1, lie this far apart on its 0..100 scale.
constexpr float kSettingStep = 50;
}  // namespace

void LaneDepthSlider::OnCreate() {
  if (instance && instance != this) {
    GetWorld().Destroy(&Object());
    return;
  }
  instance = this;
  engine::TemplateLibrary& templates = GetWorld().Templates();
  if (!templates.Has(laneTargetLineTemplate)) {
    engine::Log::Warning("LaneDepthSlider: no marker line template '" + laneTargetLineTemplate + "'", &Object());
    return;
  }
  laneTargetLineInstance = templates.Instantiate(laneTargetLineTemplate, lineStartPos, engine::Quat::Identity());
  if (laneTargetLineInstance && laneTargetLineInstance->ChildCount() > 0)
    lineTargetRenderer = laneTargetLineInstance->GetChild(0)->GetBehaviour<engine::LineRenderer>();
  if (!lineTargetRenderer) engine::Log::Warning("LaneDepthSlider: the marker line has no line on its child 0", &Object());
  I_ChangeLinePosition();
  Colour(deactiveColor);
}

void LaneDepthSlider::OnDestroy() {
  if (instance == this) instance = nullptr;
}

int LaneDepthSlider::Setting() const {
  if (!laneTargetSlider) return 0;
  // Halves go to the even neighbour (the default rounding mode): 25 and 75 mean the middle.
  return static_cast<int>(std::nearbyint((laneTargetSlider->Value() - kSettingStep) / kSettingStep));
}

void LaneDepthSlider::I_ChangeLinePosition() {
  if (laneTargetLineInstance)
    laneTargetLineInstance->SetPosition(lineStartPos - engine::Vec3{0, 0, 1} * (maxLaneDepth * static_cast<float>(Setting())));
  I_DragActive(true);
}

void LaneDepthSlider::I_DragActive(bool b) {
  if (b) {
    Colour(activeColor);
    return;
  }
  Colour(deactiveColor);
  // Snapping reports a change when it moves the value, which brings the line along (and
  // gives it its active colours again, as any reported change does).
  if (laneTargetSlider) laneTargetSlider->SetValue(static_cast<float>(Setting()) * kSettingStep + kSettingStep);
}

void LaneDepthSlider::Colour(const engine::Gradient& gradient) {
  if (lineTargetRenderer) lineTargetRenderer->SetColorGradient(gradient);
}
