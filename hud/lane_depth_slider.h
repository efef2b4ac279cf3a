// A three-position control that moves a marker line across the battlefield to the near,
// middle or far lane depth; while it is dragged the line takes its active colours.
#pragma once

#include <string>

#include "platform/core/curve.h"
#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {
class LineRenderer;
class SceneObject;
class Slider;
}  // namespace engine

class LaneDepthSlider : public engine::Behaviour {
 public:
  static inline LaneDepthSlider* instance = nullptr;

  // Set by the scene. The slider runs from 0 to 100; 0, 50 and 100 are its three settings.
  engine::Slider* laneTargetSlider = nullptr;
  // The marker line's template: its child 0 carries the line drawing.
  std::string laneTargetLineTemplate;
  engine::Gradient activeColor;
  engine::Gradient deactiveColor;
  engine::SceneObject* laneTargetLineInstance = nullptr;
  engine::LineRenderer* lineTargetRenderer = nullptr;
  engine::Vec3 lineStartPos{0, 0.1f, 0};  // the middle setting
  float maxLaneDepth = 2;                 // distance of the outer settings from the middle

  void OnCreate() override;
  void OnDestroy() override;

  // Bound to the slider's value change.
  void I_ChangeLinePosition();
  // Bound to the start (true) and end (false) of a drag on the slider.
  void I_DragActive(bool b);

 private:
  // -1, 0 or 1: the setting nearest to the slider's value.
  int Setting() const;
  void Colour(const engine::Gradient& gradient);
};
