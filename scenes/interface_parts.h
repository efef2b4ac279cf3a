// Small builders the scenes' interfaces share: placed and stretched rectangles, labels and
// labelled buttons, laid out in the 1920 x 1080 reference units of the canvas scaler.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/color.h"
#include "platform/core/vector.h"

namespace engine {
class Button;
class RectTransform;
class SceneObject;
class Text;
class World;
}  // namespace engine

// A rectangle of `size` anchored at one point of its parent (0..1 each way), its pivot at
// `position` from there.
engine::RectTransform* PlaceElement(engine::World& world, engine::SceneObject* parent, std::string name,
                                    engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);
// A rectangle covering its parent.
engine::RectTransform* StretchElement(engine::World& world, engine::SceneObject* parent, std::string name);
// A centred label filling its object's rectangle.
engine::Text* AddLabel(engine::SceneObject& object, std::string_view text, int fontSize, engine::Color colour);
// How AddCardButton draws a card-like button.
struct CardButtonLook {
  engine::Color plate, picture, caption;
  float border = 0;  // the frame's width round the picture
  int captionSize = 0;
};
// A card-like button anchored and pivoted at `anchor` of its parent: a plate that takes the
// touch and runs `onClick`, then children 0 `Shadow`, 1 `Frame` (white: its owner colours it)
// and 2 `pictureName`, inset by the border, whose child 0 `Caption` is a label along its bottom.
engine::RectTransform* AddCardButton(engine::World& world, engine::SceneObject* parent, std::string name,
                                     std::string pictureName, engine::Vec2 anchor, engine::Vec2 position,
                                     engine::Vec2 size, const CardButtonLook& look, std::function<void()> onClick);
// A label on a backing at a top corner of `parent` (`corner` 0 left, 1 right); the label is
// the holder's child 0.
engine::Text* AddCornerBadge(engine::World& world, engine::SceneObject* parent, std::string name, float corner,
                             engine::Vec2 size, engine::Color backing, int fontSize, engine::Color textColour);
// A side's row of buttons on its panel: anchored at the bottom corner of side `side`'s edge,
// `margin` in from it.
void PlaceSideRow(engine::SceneObject& row, int side, engine::Vec2 size, engine::Vec2 margin);
// A coloured button with a centred label as its child; `onClick` runs on each click.
engine::Button* AddLabelledButton(engine::World& world, engine::SceneObject* parent, std::string name,
                                  engine::Vec2 position, engine::Vec2 size, engine::Color colour,
                                  std::string_view label, engine::Color labelColour, std::function<void()> onClick);
