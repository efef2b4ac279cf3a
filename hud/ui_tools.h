// The two short signals on interface images: a flash when a card or floor becomes ready, a
// double blink when a floor with no ready defender is asked to fire. Both tint the image's
// own material through "_FlashColor" and "_FlashAmount" for cardFlashDuration scaled seconds.
#pragma once

#include "platform/core/color.h"
#include "platform/core/curve.h"
#include "platform/scene/behaviour.h"

namespace engine {
class Image;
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
};
