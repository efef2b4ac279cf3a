/*
 * Turns a canvas's pixel size into a scale. The setters filter the numbers they store, so the
 * computation can divide by the reference without checking it. ComputeScale answers from a single
 * memo while the inputs are unchanged, and otherwise runs Compute and stores its result.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/same_bits.h"
#include "platform/scene/scene_object.h"

namespace engine {

void CanvasScaler::SetReferenceResolution(Vec2 r) {
  // Both sides become divisors in Compute; a refused value leaves the previous one in place.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || r.x < 1 || r.y < 1) {
    Log::Warning("CanvasScaler: reference resolution " + std::to_string(r.x) + " x " + std::to_string(r.y) +
                     " refused on '" + Object().Name() + "'", &Object());
    return;
  }
  reference_ = r;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  if (!std::isfinite(match)) {
    Log::Warning("CanvasScaler: non-finite match refused on '" + Object().Name() + "'", &Object());
    return;
  }
  if (match < 0 || match > 1) {
    Log::Warning("CanvasScaler: match " + std::to_string(match) + " clamped to 0..1 on '" + Object().Name() + "'",
                 &Object());
    match = std::clamp(match, 0.0f, 1.0f);
  }
  match_ = match;
}

void CanvasScaler::SetScaleFactor(float factor) {
  if (!std::isfinite(factor) || factor <= 0) {
    Log::Warning("CanvasScaler: scale factor must be above 0, refused on '" + Object().Name() + "'", &Object());
    return;
  }
  scaleFactor_ = factor;
}

float CanvasScaler::ComputeScale(Vec2 pixelSize) const {
  // Compared bit for bit, so the memo answers exactly what the computation would.
  const Memo& m = memo_;
  // The setters don't reset the memo, so any new input to Compute must be stored and compared here
  // too.
  if (memoValid_ && SameBits(m.pixelSize, pixelSize) && m.scaleMode == scaleMode_ && m.matchMode == matchMode_ &&
      SameBits(m.reference, reference_) && SameBits(m.match, match_) && SameBits(m.scaleFactor, scaleFactor_))
    return m.scale;
  memo_ = {pixelSize, scaleMode_, matchMode_, reference_, match_, scaleFactor_, Compute(pixelSize)};
  memoValid_ = true;
  return memo_.scale;
}

float CanvasScaler::Compute(Vec2 pixelSize) const {
  if (scaleMode_ == UiScaleMode::ConstantPixelSize) return scaleFactor_;
  // A collapsed canvas gets 1, since a zero side would send log2 to minus infinity.
  if (pixelSize.x < 1 || pixelSize.y < 1) return 1;
  float sx = pixelSize.x / reference_.x;
  float sy = pixelSize.y / reference_.y;
  switch (matchMode_) {
    // For 960x1080 against 1920x1080, sx is 0.5 and sy is 1: Expand gives 0.5, Shrink 1.
    case ScreenMatchMode::Expand: return std::min(sx, sy);
    case ScreenMatchMode::Shrink: return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  // Blending in log space keeps the match symmetric: half way between a screen twice as
  // wide and one twice as tall is the reference scale.
  float logWeighted = std::log2(sx) * (1 - match_) + std::log2(sy) * match_;
  // With sx 2, sy 1 and match 0.5 the weighted log is 0.5, giving about 1.414.
  return std::exp2(logWeighted);
}

}  // namespace engine
