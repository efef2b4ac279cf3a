// Screen canvases kept between frames: after any change the kept triangles must be exactly
// what laying out and tessellating everything afresh gives, and an idle frame must keep them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/glyph_atlas.h"
#include "platform/render/screen_ui_builder.h"
#include "platform/render/text_metrics.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// Handles into the fixture's world through which a case makes its change. The images under left
// and right are not listed: cases fetch them with GetChild(0), because one case frees such an
// image and another swaps them, and a stored pointer would go stale.
struct Hud {
  SceneObject* canvas;
  Image* health;
  Image* card;
  Text* clock;
  SceneObject* menu;  // a second canvas above the HUD
  SceneObject* back;
  SceneObject* front;
  std::shared_ptr<Material> cardMaterial;
  SceneObject* left;   // two holders of one image each: swapping the images keeps every count
  SceneObject* right;
  SceneObject* plain;  // a holder with no behaviours at all, above an image
  World* world;
};

// What the change must cost: a canvas laid out and tessellated again, only its images'
// colours written again, or either (a canvas switched off just drops out of the stream).
enum class Cost { Rebuild, Repaint, Any };

// The change runs three times in a row, so it has to alter something on every call: the cases
// toggle, halve, step or cycle a value. A change that settled after one call would fail the
// rebuild or repaint check on the next. The screen size comes by reference, and what is written
// there is used by the next draw.
struct CacheCase {
  std::string name;
  std::function<void(Hud&, Vec2& screen)> change;
  Cost cost;
};

// Each case gets a new fixture, hence a new scene and empty kept state. Within a case the scene,
// the list and the builder live on from draw to draw, which is what lets stale triangles show up.
class ScreenCanvasCache : public UiFixture, public ::testing::WithParamInterface<CacheCase> {
 protected:
  void SetUp() override {
    atlas_ = GlyphAtlas::Load(GlyphAtlas::kDefaultFontPath);
    // Skipping leaves SetUp here with hud_ still all null. The test body does not run then, but
    // TearDown does, so it has to cope with a null atlas.
    if (!atlas_) GTEST_SKIP() << "no font";
    // The current metrics are shared beyond this fixture and point at an atlas the fixture owns,
    // so TearDown must take them back before atlas_ is destroyed.
    TextMetrics::SetCurrent(atlas_.get());
    hud_.canvas = MakeCanvas("HUD");
    hud_.health = MakeImage(hud_.canvas, "Health", {0, 400}, {500, 40});
    hud_.health->SetType(ImageType::Filled);
    hud_.health->SetFillAmount(0.5f);
    hud_.card = MakeImage(hud_.canvas, "Card", {-300, -300}, {200, 200});
    hud_.cardMaterial = hud_.card->CopyMaterial();
    hud_.cardMaterial->SetFloat(Material::CooldownId(), 0.3f);
    hud_.clock = MakeRect(hud_.canvas, "Clock", {0, 500}, {200, 60})->AddBehaviour<Text>();
    hud_.clock->SetText("0:59");
    hud_.menu = MakeCanvas("Menu", 5);
    hud_.back = &MakeImage(hud_.menu, "Back", {0, 0}, {300, 300})->Object();
    // Back spans -150 to 150 on both axes and Front -100 to 200, so they overlap. With Front red,
    // swapping their sibling order changes the vertex stream although no count changes.
    hud_.front = &MakeImage(hud_.menu, "Front", {50, 50}, {300, 300})->Object();
    hud_.front->GetBehaviour<Image>()->SetColor(Color{1, 0, 0, 1});
    hud_.left = MakeRect(hud_.canvas, "Left", {-600, 0}, {200, 200});
    hud_.right = MakeRect(hud_.canvas, "Right", {600, 0}, {200, 200});
    MakeImage(hud_.left, "Sword", {0, 0}, {100, 100})->SetColor(Color{0, 1, 0, 1});
    // Size, offset and colour all differ from the Sword's, so after a swap the triangles differ
    // even though each holder still has one image.
    MakeImage(hud_.right, "Shield", {0, 20}, {80, 120});
    // Made with CreateObject rather than MakeRect, so that the holder starts with no behaviours
    // and a change to it can't be noticed through one.
    hud_.plain = world.CreateObject("Plain", hud_.canvas);
    MakeImage(hud_.plain, "Banner", {0, -500}, {400, 50});
    hud_.world = &world;
  }
  void TearDown() override {
    // Cleared only if the metrics are still this fixture's, so that another atlas set in the
    // meantime is left in place.
    if (atlas_ && &TextMetrics::Current() == atlas_.get()) TextMetrics::SetCurrent(nullptr);
  }

  // One frame as the renderer draws it, checked against a fresh build of the same frame.
  void DrawAndCompare(const std::string& when) {
    // The scene is stepped first, then both builds read the same state. A failed ASSERT in here
    // leaves only this helper, and the test goes on to its next step.
    Frame();
    // list_ and kept_ are members because they carry the canvases over from the previous call.
    // Making them local would turn every draw into a first draw, and the idle checks would fail.
    list_.BeginFrame(&events);
    ASSERT_TRUE(events.BuildRetainedDrawList(list_, static_cast<int>(screen_.x), static_cast<int>(screen_.y)));
    list_.EndFrame();
    kept_.Build(list_, atlas_.get());

    // The reference side is local and starts empty on each call, so nothing from an earlier frame
    // can reach it.
    UiDrawList full;
    events.BuildDrawList(full, static_cast<int>(screen_.x), static_cast<int>(screen_.y));
    std::vector<InterfaceVertex> vertices;
    std::vector<InterfaceBatch> batches;
    UiTessellator(atlas_.get(), vertices, batches).Build(full);
    // Batches without vertices draw nothing, so they are dropped from the fresh side before the
    // counts and indexes are compared.
    std::erase_if(batches, [](const InterfaceBatch& b) { return b.vertexCount == 0; });

    // The sizes are asserted before the loops, which index the kept arrays by the fresh ones'
    // lengths.
    ASSERT_EQ(kept_.Vertices().size(), vertices.size()) << when;
    ASSERT_EQ(kept_.Batches().size(), batches.size()) << when;
    for (size_t i = 0; i < batches.size(); ++i) {
      EXPECT_EQ(kept_.Batches()[i].texture, batches[i].texture) << when;
      EXPECT_EQ(kept_.Batches()[i].firstVertex, batches[i].firstVertex) << when;
      EXPECT_EQ(kept_.Batches()[i].vertexCount, batches[i].vertexCount) << when;
    }
    // Vertices are compared byte for byte, with no tolerance, so a kept value must come from the
    // same arithmetic as a fresh one. ASSERT stops at the first difference instead of reporting
    // each vertex after it.
    for (size_t i = 0; i < vertices.size(); ++i)
      ASSERT_EQ(std::memcmp(&kept_.Vertices()[i], &vertices[i], sizeof(InterfaceVertex)), 0)
          << when << ": vertex " << i << " of " << vertices.size();
  }

  std::unique_ptr<GlyphAtlas> atlas_;
  Hud hud_{};
  Vec2 screen_{1920, 1080};
  WorldUiDrawList list_;
  ScreenUiBuilder kept_;
};

TEST_P(ScreenCanvasCache, KeptTrianglesMatchAFreshBuildAfterTheChange) {
  DrawAndCompare("first frame");
  DrawAndCompare("second frame");
  // The counters tell of the latest build only: the first frame's work no longer shows in them.
  EXPECT_EQ(kept_.RebuiltCanvases(), 0) << "an idle frame keeps every canvas";
  EXPECT_EQ(kept_.RepaintedCanvases(), 0);

  // Three changes in a row, each drawn once: the kept state must follow every one.
  for (int step = 0; step < 3; ++step) {
    GetParam().change(hud_, screen_);
    DrawAndCompare("change " + std::to_string(step));
    if (GetParam().cost == Cost::Rebuild) {
      // At least one, not exactly one, since a change such as a new screen size can concern both
      // canvases. Cost::Any has no branch here: for it only the triangles are checked.
      EXPECT_GE(kept_.RebuiltCanvases(), 1) << "change " << step;
    } else if (GetParam().cost == Cost::Repaint) {
      EXPECT_EQ(kept_.RebuiltCanvases(), 0) << "a material change needs no new triangles";
      // Only the card uses the copied material, so just the HUD is repainted and the menu is left
      // alone.
      EXPECT_EQ(kept_.RepaintedCanvases(), 1);
    }
  }
  // Once things settle, nothing is made again.
  DrawAndCompare("settled");
  // The counters are read after this second draw, so the draw before it may still do work left
  // over from the last change.
  DrawAndCompare("idle again");
  EXPECT_EQ(kept_.RebuiltCanvases(), 0);
  EXPECT_EQ(kept_.RepaintedCanvases(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ScreenCanvasCache,
    ::testing::Values(
        CacheCase{"TextChanges",
                  [](Hud& h, Vec2&) { h.clock->SetText(h.clock->GetText() == "0:58" ? "10:00" : "0:58"); }, Cost::Rebuild},
        CacheCase{"FillChanges", [](Hud& h, Vec2&) { h.health->SetFillAmount(h.health->FillAmount() * 0.5f); }, Cost::Rebuild},
        CacheCase{"ColourChanges",
                  [](Hud& h, Vec2&) { h.health->SetColor(Color{0, h.health->GetColor().g * 0.5f, 1, 1}); }, Cost::Rebuild},
        CacheCase{"ElementSwitchedOffAndOn",
                  [](Hud& h, Vec2&) { h.card->Object().SetActive(!h.card->Object().ActiveSelf()); }, Cost::Rebuild},
        CacheCase{"GraphicDisabledAndEnabled", [](Hud& h, Vec2&) { h.clock->SetEnabled(!h.clock->Enabled()); }, Cost::Rebuild},
        CacheCase{"CanvasSwitchedOffAndOn",
                  [](Hud& h, Vec2&) {
                    // Three steps take the menu off, on and off again, so the case covers both its
                    // leaving and its return.
                    Canvas* c = h.menu->GetBehaviour<Canvas>();
                    c->SetEnabled(!c->Enabled());
                  },
                  Cost::Any},
        CacheCase{"SiblingOrderSwaps", [](Hud& h, Vec2&) { h.front->SetSiblingIndex(h.front->SiblingIndex() == 0 ? 1 : 0); },
                  Cost::Rebuild},
        CacheCase{"ImagesSwapHolders",
                  [](Hud& h, Vec2&) {
                    // Both images are looked up before either moves, because after the first move
                    // one holder has two children and the other none. Each ends with one child
                    // again, ready for the next step.
                    SceneObject* a = h.left->GetChild(0);
                    SceneObject* b = h.right->GetChild(0);
                    a->SetParent(h.right, false);
                    b->SetParent(h.left, false);
                  },
                  Cost::Rebuild},
        CacheCase{"HolderWithoutBehavioursSwitchedOffAndOn",
                  [](Hud& h, Vec2&) { h.plain->SetActive(!h.plain->ActiveSelf()); }, Cost::Rebuild},
        CacheCase{"HolderWithoutBehavioursGetsAnImage",
                  [](Hud& h, Vec2&) {
                    // The first step adds a blue image. Later steps find it and halve its blue
                    // instead, from 1 to 0.5 and then 0.25, so each step still makes a difference.
                    if (Image* i = h.plain->GetBehaviour<Image>())
                      i->SetColor(Color{0, 0, i->GetColor().b * 0.5f, 1});
                    else
                      h.plain->AddBehaviour<Image>()->SetColor(Color{0, 0, 1, 1});
                  },
                  Cost::Rebuild},
        CacheCase{"ElementFreedAndAnotherMadeInItsPlace",
                  [](Hud& h, Vec2&) {
                    SceneObject* old = h.left->GetChild(0);
                    // The colour is copied out before the object is destroyed. The step below then
                    // runs the destruction before the replacement is made, which could be given
                    // the same memory. Name, parent and size stay the same and only green is
                    // halved: 1, 0.5, 0.25, 0.125.
                    const Color c = old->GetBehaviour<Image>()->GetColor();
                    h.world->Destroy(old);
                    h.world->Step(1.0f / 60);
                    SceneObject* o = h.world->CreateObject("Sword", h.left);
                    RectTransform* rt = RectTransform::Ensure(*o);
                    rt->SetSizeDelta({100, 100});
                    o->AddBehaviour<Image>()->SetColor(Color{c.r, c.g * 0.5f, c.b, 1});
                  },
                  Cost::Rebuild},
        CacheCase{"ElementMoves",
                  [](Hud& h, Vec2&) {
                    RectTransform* rt = h.back->GetBehaviour<RectTransform>();
                    rt->SetAnchoredPosition(rt->AnchoredPosition() + Vec2{40, -10});
                  },
                  Cost::Rebuild},
        CacheCase{"ScreenResizes", [](Hud&, Vec2& s) {
                    // The three steps go from 1920 to 2340, to 1280 and back to 1920 wide, so each
                    // draw has a new size. Input is given the same size as the draw lists, to keep
                    // the two in agreement.
                    s = s.x == 1920 ? Vec2{2340, 1080} : s.x == 2340 ? Vec2{1280, 720} : Vec2{1920, 1080};
                    Input::SetScreenSize(static_cast<int>(s.x), static_cast<int>(s.y));
                  }, Cost::Rebuild},
        CacheCase{"CooldownOfAMaterialCopyEveryFrame",
                  [](Hud& h, Vec2&) {
                    // Starts at 0.3 and falls by 0.1 a step. From 0.1 or below it jumps to 0.9, so
                    // the value changes every time and doesn't go below zero.
                    const float c = h.cardMaterial->GetFloat(Material::CooldownId());
                    h.cardMaterial->SetFloat(Material::CooldownId(), c > 0.1f ? c - 0.1f : 0.9f);
                  },
                  Cost::Repaint},
        CacheCase{"FlashOfAMaterialCopy",
                  [](Hud& h, Vec2&) {
                    h.cardMaterial->SetFloat(Material::FlashAmountId(),
                                             h.cardMaterial->GetFloat(Material::FlashAmountId(), 0) + 0.25f);
                    // The material's main colour also costs just a repaint, unlike the image's own
                    // colour in ColourChanges, which costs a rebuild. Both values change in one
                    // step and still count as one repaint.
                    h.cardMaterial->SetMainColor(Color{1, 1, h.cardMaterial->MainColor().b * 0.5f, 1});
                  },
                  Cost::Repaint}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

}  // namespace
}  // namespace engine::testing
