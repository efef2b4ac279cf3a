// How big one interface unit is on the screen for the canvas on the same object: a constant
// factor, or fitted to a reference resolution by matching the width, the height or a blend.
#pragma once

#include "platform/core/vector.h"
#include "platform/scene/behaviour.h"

namespace engine {

enum class UiScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public Behaviour {
 public:
  static constexpr Vec2 kDefaultReferenceResolution{1920, 1080};

  UiScaleMode ScaleMode() const { return scaleMode_; }
  void SetScaleMode(UiScaleMode mode) { scaleMode_ = mode; }
  Vec2 ReferenceResolution() const { return reference_; }
  // Sizes below 1 or non-finite are refused with a warning.
  void SetReferenceResolution(Vec2 resolution);
  ScreenMatchMode MatchMode() const { return matchMode_; }
  void SetMatchMode(ScreenMatchMode mode) { matchMode_ = mode; }
  // 0 scales by the width, 1 by the height, between: a blend on a logarithmic scale.
  // Values outside 0..1 are clamped (with a warning); non-finite ones refused.
  float MatchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);
  // ConstantPixelSize: screen pixels per interface unit (> 0).
  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);

  // Screen pixels per interface unit for a canvas covering `pixelSize`.
  float ComputeScale(Vec2 pixelSize) const;

 private:
  UiScaleMode scaleMode_ = UiScaleMode::ScaleWithScreenSize;
  ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  Vec2 reference_ = kDefaultReferenceResolution;
  float match_ = 0;
  float scaleFactor_ = 1;
  // The last answer and what it was computed from: every layout pass asks again, and the
  // blend costs a log and an exponential each time.
  struct Memo {
    Vec2 pixelSize{-1, -1};
    UiScaleMode scaleMode;
    ScreenMatchMode matchMode;
    Vec2 reference;
    float match, scaleFactor;
    float scale;
  };
  mutable Memo memo_{};
  mutable bool memoValid_ = false;
  float Compute(Vec2 pixelSize) const;
};

}  // namespace engine
