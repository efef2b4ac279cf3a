/*
 * Builds interface pieces out of a few layers: the two rectangle helpers create an object and lay
 * it out, and the label, button and badge helpers put images and text on top of them. Only a
 * button's own plate is left to take touches; labels and decorations switch raycasts off so that a
 * touch passes through to it. Children are created in a fixed order, because owners find them by
 * index.
 */
#include "scenes/interface_parts.h"

#include <utility>

#include "platform/scene/world.h"
#include "platform/ui/ui.h"

using namespace engine;

RectTransform* PlaceElement(World& world, SceneObject* parent, std::string name, Vec2 anchor, Vec2 position,
                            Vec2 size) {
  RectTransform* rt = RectTransform::Ensure(*world.CreateObject(std::move(name), parent));
  // With both anchors on one point the size delta is the full size, whatever the parent measures.
  rt->SetAnchors(anchor, anchor);
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

RectTransform* StretchElement(World& world, SceneObject* parent, std::string name) {
  RectTransform* rt = RectTransform::Ensure(*world.CreateObject(std::move(name), parent));
  // Anchored to opposite corners, the size delta is added to the parent's size: zero covers it
  // exactly, a negative value insets.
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
  // The font follows the button's height, rounded down: 100 units high gives size 45.
  AddLabel(StretchElement(world, &rt->Object(), "Label")->Object(), label, static_cast<int>(size.y * 0.45f),
           labelColour);
  return button;
}

RectTransform* AddCardButton(World& world, SceneObject* parent, std::string name, std::string pictureName, Vec2 anchor,
                             Vec2 position, Vec2 size, const CardButtonLook& look, std::function<void()> onClick) {
  RectTransform* rt = PlaceElement(world, parent, std::move(name), anchor, position, size);
  // Keeps the button inside its parent at either edge: anchored at x = 1 with offset 0, its right
  // edge lies on the parent's right edge.
  rt->SetPivot(anchor);
  SceneObject& button = rt->Object();
  button.AddBehaviour<Image>()->SetColor(look.plate);
  button.AddBehaviour<Button>()->onClick.AddListener(std::move(onClick));
  const auto image = [](SceneObject& object, Color colour) {
    auto* added = object.AddBehaviour<Image>();
    added->SetColor(colour);
    added->SetRaycastTarget(false);
  };
  // Shadow, frame and picture must be created in this order, which sets both their child indices
  // and what is drawn over what.
  RectTransform* shadow = StretchElement(world, &button, "Shadow");
  shadow->SetAnchoredPosition({6, -6});
  image(shadow->Object(), {0, 0, 0, 0.35f});
  image(StretchElement(world, &button, "Frame")->Object(), Color::White());
  RectTransform* picture = StretchElement(world, &button, std::move(pictureName));
  // The border comes off both sides: a 150 unit button with a border of 9 leaves a picture of 132.
  picture->SetSizeDelta({-2 * look.border, -2 * look.border});
  image(picture->Object(), look.picture);
  // Height and offset scale with the font: size 26 gives a strip 36.4 high, placed 20.8 above the
  // picture's bottom edge. The text starts empty for the owner to fill.
  RectTransform* caption = PlaceElement(world, &picture->Object(), "Caption", {0.5f, 0}, {0, look.captionSize * 0.8f},
                                        {size.x, look.captionSize * 1.4f});
  AddLabel(caption->Object(), "", look.captionSize, look.caption);
  return rt;
}

Text* AddCornerBadge(World& world, SceneObject* parent, std::string name, float corner, Vec2 size, Color backing,
                     int fontSize, Color textColour) {
  RectTransform* holder = PlaceElement(world, parent, std::move(name), {corner, 1}, {0, 0}, size);
  // The pivot matches the anchored corner, so the badge grows inward from it.
  holder->SetPivot({corner, 1});
  auto* back = holder->Object().AddBehaviour<Image>();
  back->SetColor(backing);
  back->SetRaycastTarget(false);
  return AddLabel(StretchElement(world, &holder->Object(), "Label")->Object(), "", fontSize, textColour);
}

void PlaceSideRow(SceneObject& row, int side, Vec2 size, Vec2 margin) {
  const float edge = side == 0 ? 0.0f : 1.0f;
  RectTransform* rt = RectTransform::Ensure(row);
  rt->SetAnchors({edge, 0}, {edge, 0});
  rt->SetPivot({edge, 0});
  rt->SetSizeDelta(size);
  // Side 1 measures from the right edge, so its horizontal margin is negated: 40 becomes -40,
  // while the vertical one stays.
  rt->SetAnchoredPosition({side == 0 ? margin.x : -margin.x, margin.y});
}
