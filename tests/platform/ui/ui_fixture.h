// A world with an EventSystem, a 1920 x 1080 screen and helpers to build interface trees
// and drive touches frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/scene/input.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace engine::testing {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    Input::Reset();
    Input::SetScreenSize(1920, 1080);
    world.MakeCurrent();
  }
  ~UiFixture() override { Input::Reset(); }

  SceneObject* MakeCanvas(const std::string& name, int sortOrder = 0, SceneObject* parent = nullptr) {
    SceneObject* o = world.CreateObject(name, parent);
    Canvas* c = o->AddBehaviour<Canvas>();
    c->SetSortOrder(sortOrder);
    o->AddBehaviour<CanvasScaler>();
    return o;
  }
  // An element with centre anchors at `position` (anchored) of `size`.
  SceneObject* MakeRect(SceneObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    SceneObject* o = world.CreateObject(name, parent);
    RectTransform* rt = RectTransform::Ensure(*o);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return o;
  }
  Image* MakeImage(SceneObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    return MakeRect(parent, name, position, size)->AddBehaviour<Image>();
  }

  void Frame() { world.Step(1.0f / 60); }
  // Screen pixel at the centre of a 1920 x 1080 screen offset by `o`.
  static Vec2 Centre(Vec2 o = {}) { return {960 + o.x, 540 + o.y}; }

  World world;
  EventSystem events{world};
};

}  // namespace engine::testing
