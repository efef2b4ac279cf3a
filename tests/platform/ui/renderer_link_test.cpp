// The toolkit as the renderer finds it: the world's UiDrawSource, asked once per frame.
#include <gtest/gtest.h>

#include "platform/render/renderer.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

using RendererLink = UiFixture;

// Items the renderer holds for the screen canvases it drew last.
size_t ScreenItems(const Renderer& renderer) {
  const WorldUiDrawList& list = renderer.RetainedInterfaceList();
  size_t n = 0;
  for (const WorldUiDrawList::Placed& p : list.Panels()) n += list.SlotAt(p.slot).items.Items().size();
  return n;
}

TEST_F(RendererLink, HeadlessRendererDrawsTheCanvasesOfTheWorld) {
  Renderer renderer;  // headless backend
  renderer.Attach(world);
  SceneObject* canvas = MakeCanvas("HUD");
  Image* health = MakeImage(canvas, "HealthFill", {0, 400}, {500, 40});
  health->SetType(ImageType::Filled);
  health->SetFillMethod(UiFillMethod::Horizontal);
  health->SetFillAmount(0.5f);
  MakeImage(canvas, "Card", {0, 0}, {200, 200})->CopyMaterial()->SetFloat(Material::CooldownId(), 0.3f);
  MakeRect(canvas, "Clock", {0, 500}, {200, 60})->AddBehaviour<Text>()->SetText("0:59");
  Frame();
  EXPECT_EQ(ScreenItems(renderer), 3u);
  EXPECT_GE(renderer.Stats().interfaceBatches, 1);
  EXPECT_GT(renderer.Stats().interfaceVertices, 0);

  canvas->GetBehaviour<Canvas>()->SetEnabled(false);
  Frame();
  EXPECT_EQ(ScreenItems(renderer), 0u);
  EXPECT_EQ(renderer.Stats().interfaceVertices, 0);
  renderer.Detach(world);
}

}  // namespace
}  // namespace engine::testing
