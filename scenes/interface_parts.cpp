#include "scenes/interface_parts.h"

#include <utility>

#include "platform/scene/world.h"
#include "platform/ui/ui.h"

using namespace engine;

RectTransform* PlaceElement(World& world, SceneObject* parent, std::string name, Vec2 anchor, Vec2 position,
                            Vec2 size) {
  RectTransform* rt = RectTransform::Ensure(*world.CreateObject(std::move(name), parent));
  rt->SetAnchors(anchor, anchor);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

RectTransform* StretchElement(World& world, SceneObject* parent, std::string name) {
  RectTransform* rt = RectTransform::Ensure(*world.CreateObject(std::move(name), parent));
  rt->SetAnchors({0, 0}, {1, 1});
  rt->SetSizeDelta({0, 0});
  rt->SetAnchoredPosition({0, 0});
  return rt;
}

Text* AddLabel(SceneObject& object, std::string_view text, int fontSize, Color colour) {
  Text* label = object.AddBehaviour<Text>();
  label->SetText(text);
  label->SetFontSize(fontSize);
  label->SetColor(colour);
  label->SetAlignment(UiTextAnchor::MiddleCenter);
  label->SetRaycastTarget(false);
  return label;
}

Button* AddLabelledButton(World& world, SceneObject* parent, std::string name, Vec2 position, Vec2 size,
                          Color colour, std::string_view label, Color labelColour, std::function<void()> onClick) {
  RectTransform* rt = PlaceElement(world, parent, std::move(name), {0.5f, 0.5f}, position, size);
  rt->Object().AddBehaviour<Image>()->SetColor(colour);
  Button* button = rt->Object().AddBehaviour<Button>();
  button->onClick.AddListener(std::move(onClick));
  AddLabel(StretchElement(world, &rt->Object(), "Label")->Object(), label, static_cast<int>(size.y * 0.45f),
           labelColour);
  return button;
}
