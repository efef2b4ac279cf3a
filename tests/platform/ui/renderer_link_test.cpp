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
  // Only placed panels are summed, so a slot that no panel refers to adds nothing to the count.
  for (const WorldUiDrawList::Placed& p : list.Panels()) n += list.SlotAt(p.slot).items.Items().size();
  return n;
}

TEST_F(RendererLink, HeadlessRendererDrawsTheCanvasesOfTheWorld) {
  Renderer renderer;  // headless backend
  // Once attached, the renderer draws as part of Frame(): the test makes no draw call and only
  // reads the results afterwards.
  renderer.Attach(world);
  SceneObject* canvas = MakeCanvas("HUD");
  Image* health = MakeImage(canvas, "HealthFill", {0, 400}, {500, 40});
  health->SetType(ImageType::Filled);
  health->SetFillMethod(UiFillMethod::Horizontal);
  health->SetFillAmount(0.5f);
  MakeImage(canvas, "Card", {0, 0}, {200, 200})->CopyMaterial()->SetFloat(Material::CooldownId(), 0.3f);
  MakeRect(canvas, "Clock", {0, 500}, {200, 60})->AddBehaviour<Text>()->SetText("0:59");
  Frame();
  // One item each for the half-filled bar, the card and the clock. The text counts as a single
  // item although it has four characters.
  EXPECT_EQ(ScreenItems(renderer), 3u);
  EXPECT_GE(renderer.Stats().interfaceBatches, 1);
  EXPECT_GT(renderer.Stats().interfaceVertices, 0);

  canvas->GetBehaviour<Canvas>()->SetEnabled(false);
  Frame();
  EXPECT_EQ(ScreenItems(renderer), 0u);
  EXPECT_EQ(renderer.Stats().interfaceVertices, 0);
  // The renderer is local and the world belongs to the fixture, so the link is cut before the
  // renderer goes out of scope.
  renderer.Detach(world);
}

TEST_F(RendererLink, AnIdleFrameKeepsTheCanvasesAndADestroyedElementLeavesThem) {
  Renderer renderer;
  renderer.Attach(world);
  SceneObject* canvas = MakeCanvas("HUD");
  MakeImage(canvas, "Bar", {0, 400}, {500, 40});
  Image* card = MakeImage(canvas, "Card", {0, 0}, {200, 200});
  std::shared_ptr<Material> own = card->CopyMaterial();
  Frame();
  const int vertices = renderer.Stats().interfaceVertices;
  EXPECT_EQ(renderer.Stats().rebuiltCanvases, 1);
  Frame();
  EXPECT_EQ(renderer.Stats().rebuiltCanvases, 0);
  EXPECT_EQ(renderer.Stats().interfaceVertices, vertices);
  // The material is changed through the shared pointer, without touching the image. That must
  // repaint the one canvas and rebuild none.
  own->SetFloat(Material::CooldownId(), 0.5f);
  Frame();
  EXPECT_EQ(renderer.Stats().rebuiltCanvases, 0);
  EXPECT_EQ(renderer.Stats().repaintedCanvases, 1);

  // The kept layout must not point at what was freed; hits follow the new layout too.
  EXPECT_EQ(events.Raycast(Centre()), &card->Object());
  world.Destroy(&card->Object());
  Frame();
  // The second frame changes nothing, so the checks below also cover what is kept after the
  // removal.
  Frame();
  // Both images are plain rectangles with equal vertex counts, so losing the card leaves exactly
  // half.
  EXPECT_EQ(renderer.Stats().interfaceVertices, vertices / 2);
  EXPECT_EQ(events.Raycast(Centre()), nullptr);
  EXPECT_EQ(ScreenItems(renderer), 1u);
  renderer.Detach(world);
}

}  // namespace
}  // namespace engine::testing
