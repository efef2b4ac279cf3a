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
// A coloured button with a centred label as its child; `onClick` runs on each click.
engine::Button* AddLabelledButton(engine::World& world, engine::SceneObject* parent, std::string name,
                                  engine::Vec2 position, engine::Vec2 size, engine::Color colour,
                                  std::string_view label, engine::Color labelColour, std::function<void()> onClick);
