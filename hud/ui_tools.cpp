#include "hud/ui_tools.h"

#include <algorithm>
#include <memory>

#include "match/gvar.h"
#include "match/tools.h"
#include "platform/render/material.h"
#include "platform/scene/time.h"
#include "platform/ui/image.h"

namespace {

// Without the match's UITools (a scene built without it): a plain fade, so a signal still
// shows and still ends switched off.
const std::shared_ptr<const engine::Curve>& FallbackCurve() {
  static const auto fade = std::make_shared<const engine::Curve>(engine::Curve::Linear(0, 1, 1, 0));
  return fade;
}

bool SameKeys(const engine::Curve& a, const engine::Curve& b) {
  return std::equal(a.Keys().begin(), a.Keys().end(), b.Keys().begin(), b.Keys().end(),
                    [](const engine::Keyframe& x, const engine::Keyframe& y) {
                      return x.time == y.time && x.value == y.value && x.inTangent == y.inTangent &&
                             x.outTangent == y.outTangent;
                    });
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
  UITools* tools = Tools::instance ? Tools::instance->uiTools : nullptr;
  const std::shared_ptr<engine::Material> material = tools ? tools->OwnMaterial(*image) : image->CopyMaterial();
  image = nullptr;
  const std::shared_ptr<const engine::Curve> intensity =
      tools && !(tools->*curve).Empty() ? tools->Snapshot(curve) : FallbackCurve();
  tools = nullptr;  // the match's UITools may be gone before the signal ends
  material->SetColor(Tools::flashColorID, color);
  for (float i = 0; i < 1; i += engine::Time::DeltaTime() / GVar::cardFlashDuration) {
    material->SetFloat(Tools::flashAmountID, intensity->Evaluate(i));
    co_await engine::WaitFrame{};
  }
  material->SetFloat(Tools::flashAmountID, 0);
}

std::shared_ptr<const engine::Curve> UITools::Snapshot(engine::Curve UITools::*curve) {
  auto it = std::find_if(snapshots_.begin(), snapshots_.end(), [&](const CurveSnapshot& s) { return s.curve == curve; });
  if (it == snapshots_.end()) it = snapshots_.insert(snapshots_.end(), {curve, nullptr});
  if (!it->copy || !SameKeys(*it->copy, this->*curve)) it->copy = std::make_shared<const engine::Curve>(this->*curve);
  return it->copy;
}

std::shared_ptr<engine::Material> UITools::OwnMaterial(engine::Image& image) {
  // Held by this list alone: neither drawn (an image or a kept draw list would hold it too)
  // nor changed by a signal.
  auto spare = std::find_if(materials_.begin(), materials_.end(), [](const auto& m) { return m.use_count() == 1; });
  if (spare == materials_.end()) {
    materials_.push_back(image.CopyMaterial());
    return materials_.back();
  }
  **spare = *image.GetMaterial();
  image.SetMaterial(*spare);
  return *spare;
}
