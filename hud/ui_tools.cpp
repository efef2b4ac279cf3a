#include "hud/ui_tools.h"

#include <memory>

#include "match/gvar.h"
#include "match/tools.h"
#include "platform/render/material.h"
#include "platform/scene/time.h"
#include "platform/ui/image.h"

namespace {

// Without the match's UITools (a scene built without it): a plain fade, so a signal still
// shows and still ends switched off.
const engine::Curve& FallbackCurve() {
  static const engine::Curve fade = engine::Curve::Linear(0, 1, 1, 0);
  return fade;
}

}  // namespace

engine::Routine UITools::FlashCardImage(engine::Image* image, engine::Color color) {
  return Signal(image, color, &UITools::flashCurve);
}

engine::Routine UITools::BlinkImage(engine::Image* image, engine::Color color) {
  return Signal(image, color, &UITools::dualBlinkCurve);
}

engine::Routine UITools::Signal(engine::Image* image, engine::Color color, engine::Curve UITools::*curve) {
  if (!image) co_return;
  // The routine only ever touches its own copy: a newer signal on the same image makes a
  // newer copy and this one goes on changing a material nobody draws with any more, and the
  // image itself may go away meanwhile.
  const std::shared_ptr<engine::Material> material = image->CopyMaterial();
  image = nullptr;
  // A copy: the match's UITools may be gone before the signal ends.
  const UITools* tools = Tools::instance ? Tools::instance->uiTools : nullptr;
  const engine::Curve intensity = tools && !(tools->*curve).Empty() ? tools->*curve : FallbackCurve();
  material->SetColor(Tools::flashColorID, color);
  for (float i = 0; i < 1; i += engine::Time::DeltaTime() / GVar::cardFlashDuration) {
    material->SetFloat(Tools::flashAmountID, intensity.Evaluate(i));
    co_await engine::WaitFrame{};
  }
  material->SetFloat(Tools::flashAmountID, 0);
}
