// The two short signals on interface images: a flash when a card or floor becomes ready, a
// double blink when a floor with no ready defender is asked to fire. Both tint the image's
// own material through "_FlashColor" and "_FlashAmount" for cardFlashDuration scaled seconds.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/curve.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Image;
class Material;
}

class UITools : public engine::Behaviour {
 public:
  // Intensity over the signal's life, evaluated at 0..1.
  engine::Curve flashCurve;
  engine::Curve dualBlinkCurve;

  // The caller starts the returned routine on itself; it lives as long as the caller stays
  // active. Both leave the image with a material copy of its own whose flash is off at the end.
  static engine::Routine FlashCardImage(engine::Image* image, engine::Color color);
  static engine::Routine BlinkImage(engine::Image* image, engine::Color color);

 private:
  static engine::Routine Signal(engine::Image* image, engine::Color color, engine::Curve UITools::*curve);
  // The curve as it is now, shared: a signal keeps it even if this UITools goes away first.
  // Copied again only when the curve has changed since the last signal.
  std::shared_ptr<const engine::Curve> Snapshot(engine::Curve UITools::*curve);
  // A copy of the image's material for a signal to change, which the image draws with from
  // now on. Copies made before that nothing holds any more (no image draws with them, no
  // signal changes them) are filled again instead of new ones made.
  std::shared_ptr<engine::Material> OwnMaterial(engine::Image& image);

  struct CurveSnapshot {
    engine::Curve UITools::*curve = nullptr;
    std::shared_ptr<const engine::Curve> copy;
  };
  std::vector<CurveSnapshot> snapshots_;
  std::vector<std::shared_ptr<engine::Material>> materials_;
};
