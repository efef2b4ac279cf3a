// Routing of touches and the mouse: the pointer-over-interface query, clicks, drags, and
// what switched-off canvases hide.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// A game behaviour that asks, in its own per-frame hook, what the touch handling of the
// game asks: is finger 0 (or the mouse) over the interface now?
class OverProbe : public Behaviour {
 public:
  void OnUpdate() override {
    finger0.push_back(EventSystem::IsPointerOverInterface(0));
    mouse.push_back(EventSystem::IsPointerOverInterface(kMousePointerId));
    gameTouches.push_back(static_cast<int>(EventSystem::Current()->GameTouches().size()));
  }
  std::vector<bool> finger0, mouse;
  std::vector<int> gameTouches;
};

class DragProbe : public Behaviour, public IDragHandler {
 public:
  void OnBeginDrag(const PointerEventData& d) override { log.push_back("begin@" + Pos(d.position)); }
  void OnDrag(const PointerEventData& d) override { log.push_back("drag@" + Pos(d.position)); }
  void OnEndDrag(const PointerEventData& d) override { log.push_back("end@" + Pos(d.position)); }
  static std::string Pos(Vec2 p) { return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)); }
  std::vector<std::string> log;
};

class Pointers : public UiFixture {
 protected:
  Pointers() {
    canvas = MakeCanvas("HUD");
    card = MakeImage(canvas, "Card", {0, 0}, {200, 200});  // screen 860..1060 x 440..640
    button = card->Object().AddBehaviour<Button>();
    button->onClick.AddListener([this] { ++clicks; });
    probe = world.CreateObject("TouchIdentifier")->AddBehaviour<OverProbe>();
  }
  SceneObject* canvas;
  Image* card;
  Button* button;
  OverProbe* probe;
  int clicks = 0;
};

TEST_F(Pointers, GameBehavioursSeeThisFramesTouchesOverTheInterface) {
  Input::TouchDown(0, Centre());           // on the card
  Input::TouchDown(1, {100, 100});         // on the battlefield
  Frame();
  ASSERT_EQ(probe->finger0.size(), 1u);
  EXPECT_TRUE(probe->finger0[0]);
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(1));
  EXPECT_EQ(probe->gameTouches[0], 1);  // only the battlefield finger is the game's
  EXPECT_TRUE(events.PointerPressedOnInterface(0));

  // The finger slides off the card: no longer over it, but it still went down on it.
  Input::TouchMove(0, {300, 300});
  Frame();
  EXPECT_FALSE(probe->finger0[1]);
  EXPECT_EQ(probe->gameTouches[1], 1);
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(7));  // an unknown finger
}

TEST_F(Pointers, ImagesWithoutTheRaycastFlagLetPointersThrough) {
  Image* overlay = MakeImage(canvas, "Decoration", {0, 0}, {400, 400});
  overlay->SetRaycastTarget(false);
  Input::TouchDown(0, Centre({150, 0}));  // only under the decoration
  Input::TouchDown(1, Centre());          // decoration over the card: the card is hit
  Frame();
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(0));
  EXPECT_TRUE(EventSystem::IsPointerOverInterface(1));
  EXPECT_EQ(events.Raycast(Centre()), &card->Object());
}

// A resting mouse over a layout that stands as it was is answered from the last look; each
// kind of change under it must still show in the next frame's answer.
TEST_F(Pointers, AMouseRestingInPlaceSeesEveryChangeUnderIt) {
  Input::Queue({InputEvent::Type::MouseMove, -1, 0, Centre(), 0});
  RectTransform* rt = card->GetRectTransform();
  Image* cover = nullptr;
  SceneObject* const theCard = &card->Object();
  struct Step {
    const char* change;
    std::function<void()> apply;
    std::function<SceneObject*()> under;
  };
  const std::vector<Step> steps = {
      {"nothing", [] {}, [&] { return theCard; }},
      {"the card moved away", [&] { rt->SetAnchoredPosition({400, 0}); }, [] { return nullptr; }},
      {"the card moved back", [&] { rt->SetAnchoredPosition({0, 0}); }, [&] { return theCard; }},
      {"the card stops taking pointers", [&] { card->SetRaycastTarget(false); }, [] { return nullptr; }},
      {"the card takes them again", [&] { card->SetRaycastTarget(true); }, [&] { return theCard; }},
      {"a cover laid over it", [&] { cover = MakeImage(canvas, "Cover", {0, 0}, {50, 50}); },
       [&] { return &cover->Object(); }},
      {"the cover switched off", [&] { cover->Object().SetActive(false); }, [&] { return theCard; }},
      {"the cover freed", [&] { world.Destroy(&cover->Object()); }, [&] { return theCard; }},
      {"the card shrunk off the point", [&] { rt->SetSizeDelta({10, 10}), rt->SetAnchoredPosition({20, 0}); },
       [] { return nullptr; }},
  };
  for (const Step& step : steps) {
    step.apply();
    Frame();
    SceneObject* expected = step.under();
    EXPECT_EQ(events.Raycast(Centre()), expected) << step.change;
    EXPECT_EQ(probe->mouse.back(), expected != nullptr) << step.change;
    std::vector<SceneObject*> all;
    events.RaycastAll(Centre(), all);
    EXPECT_EQ(all.empty() ? nullptr : all.front(), expected) << step.change;
  }
}

TEST_F(Pointers, TopmostTargetWinsByCanvasSortOrderThenSiblingOrder) {
  SceneObject* popup = MakeCanvas("Popup", 5);
  Image* cover = MakeImage(popup, "Cover", {0, 0}, {100, 100});
  Image* sibling = MakeImage(canvas, "LaterSibling", {80, 0}, {100, 100});
  Frame();
  EXPECT_EQ(events.Raycast(Centre()), &cover->Object());
  EXPECT_EQ(events.Raycast(Centre({80, 0})), &sibling->Object());  // drawn after the card
  std::vector<SceneObject*> all;
  events.RaycastAll(Centre({35, 0}), all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], &cover->Object());
  EXPECT_EQ(all[1], &sibling->Object());
  EXPECT_EQ(all[2], &card->Object());
}

TEST_F(Pointers, ButtonClicksOnlyWhenTheTouchBeginsAndEndsOnIt) {
  // Begins and ends on it (moving a little inside): one click, at the lift.
  Input::TouchDown(0, Centre());
  Frame();
  Input::TouchMove(0, Centre({40, 30}));
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(button->IsPressed());
  Input::TouchUp(0, Centre({40, 30}));
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->IsPressed());

  // Slides off and lifts outside: no click.
  Input::TouchDown(0, Centre());
  Frame();
  Input::TouchMove(0, Centre({400, 0}));
  Frame();
  Input::TouchUp(0, Centre({400, 0}));
  Frame();
  EXPECT_EQ(clicks, 1);

  // Begins outside and lifts on it: no click either.
  Input::TouchDown(0, {100, 100});
  Frame();
  Input::TouchUp(0, Centre());
  Frame();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Pointers, NonInteractableCancelledAndVanishedPressesDoNotClick) {
  button->SetInteractable(false);
  Input::TouchDown(0, Centre());
  Frame();
  Input::TouchUp(0, Centre());
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(card->StateTint(), button->Colors().disabled);
  button->SetInteractable(true);

  Input::TouchDown(0, Centre());
  Frame();
  Input::Queue({InputEvent::Type::TouchCancel, -1, 0, Centre(), 0});
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(Pointers, MouseStandsInForAFingerOnlyWithoutTouches) {
  Input::Queue({InputEvent::Type::MouseDown, -1, 0, Centre(), 0});
  Frame();
  EXPECT_TRUE(probe->mouse.back());
  Input::Queue({InputEvent::Type::MouseUp, -1, 0, Centre(), 0});
  Frame();
  EXPECT_EQ(clicks, 1);

  // The same click reported as a touch too (a backend mirroring the mouse): one click.
  Input::Queue({InputEvent::Type::MouseDown, -1, 0, Centre(), 0});
  Input::TouchDown(0, Centre());
  Frame();
  Input::Queue({InputEvent::Type::MouseUp, -1, 0, Centre(), 0});
  Input::TouchUp(0, Centre());
  Frame();
  Frame();
  EXPECT_EQ(clicks, 2);
}

TEST_F(Pointers, ButtonDestroyedDuringThePressIsHarmless) {
  Input::TouchDown(0, Centre());
  Frame();
  world.Destroy(&card->Object());
  Frame();
  Input::TouchUp(0, Centre());
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(0));
}

TEST_F(Pointers, SwitchedOffCanvasHidesItsWholeTreeFromInput) {
  SceneObject* panel = MakeCanvas("FloorButtons", 0, canvas);  // a display layer inside the HUD
  SceneObject* deep = MakeRect(panel, "Group", {0, 0}, {10, 10});
  Image* floorButton = MakeImage(deep, "Floor0", {-500, 0}, {100, 100});
  Frame();
  EXPECT_EQ(events.Raycast(Centre({-500, 0})), &floorButton->Object());

  panel->GetBehaviour<Canvas>()->SetEnabled(false);
  Input::TouchDown(0, Centre({-500, 0}));
  Frame();
  EXPECT_FALSE(probe->finger0.back());
  EXPECT_EQ(probe->gameTouches.back(), 1);
  Input::TouchUp(0, Centre({-500, 0}));
  Frame();

  // The whole HUD switched off: its card is gone from input too, and nothing is drawn.
  canvas->GetBehaviour<Canvas>()->SetEnabled(false);
  Input::TouchDown(1, Centre());
  Frame();
  EXPECT_FALSE(EventSystem::IsPointerOverInterface(1));
  UiDrawList list;
  events.BuildDrawList(list, 1920, 1080);
  EXPECT_TRUE(list.Empty());

  canvas->GetBehaviour<Canvas>()->SetEnabled(true);
  Frame();
  EXPECT_TRUE(EventSystem::IsPointerOverInterface(1));
}

TEST_F(Pointers, DragBeginsPastTheThresholdAndEndsAtTheLift) {
  DragProbe* drag = card->Object().AddBehaviour<DragProbe>();
  Input::TouchDown(0, Centre());
  Frame();
  Input::TouchMove(0, Centre({5, 0}));  // within the 10-pixel threshold
  Frame();
  EXPECT_TRUE(drag->log.empty());
  Input::TouchMove(0, Centre({30, 0}));
  Frame();
  Input::TouchMove(0, Centre({300, 0}));  // follows the pointer off the element
  Frame();
  Frame();  // stationary: no drag step
  Input::TouchUp(0, Centre({310, 0}));
  Frame();
  EXPECT_EQ(drag->log, (std::vector<std::string>{"begin@990,540", "drag@990,540", "drag@1260,540", "end@1270,540"}));
  // The drag and the press were the same object, and it lifted off the card: no click.
  EXPECT_EQ(clicks, 0);
}

TEST_F(Pointers, DragTakenByAParentEndsTheButtonsPress) {
  DragProbe* rowDrag = canvas->AddBehaviour<DragProbe>();
  Input::TouchDown(0, Centre());
  Frame();
  Input::TouchMove(0, Centre({50, 0}));
  Frame();
  EXPECT_FALSE(button->IsPressed());
  Input::TouchUp(0, Centre({50, 0}));  // still on the button, but the press went to the drag
  Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(rowDrag->log.size(), 3u);
}

TEST_F(Pointers, DragOnTheSameObjectAsTheButtonStillClicksWhenLiftedOnIt) {
  // A loadout slot: a button that also follows the finger. Lifted over itself: it clicks.
  card->Object().AddBehaviour<DragProbe>();
  Input::TouchDown(0, Centre());
  Frame();
  Input::TouchMove(0, Centre({60, 0}));
  Frame();
  Input::TouchUp(0, Centre({60, 0}));
  Frame();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Writes "game" at its per-frame turn; a call posted to the EventSystem writes "pointers" at
// the start of the frame's pointer processing, so the journal tells which came first.
class TurnProbe : public Behaviour {
 public:
  void OnUpdate() override { journal->push_back("game"); }
  std::vector<std::string>* journal = nullptr;
};

// Marks an object for destruction in the start phase of the frame it is made in.
class MarkOnStart : public Behaviour {
 public:
  void OnStart() override { GetWorld().Destroy(target); }
  SceneObject* target = nullptr;
};

class CanvasTurns : public UiFixture {
 protected:
  CanvasTurns() {
    leader = MakeCanvas("HUD");
    for (int i = 0; i < 3; ++i) {
      SceneObject* bar = MakeCanvas("Bar" + std::to_string(i));
      bar->GetBehaviour<Canvas>()->SetRenderMode(CanvasRenderMode::WorldSpace);
      bars.push_back(bar->GetBehaviour<Canvas>());
    }
    world.CreateObject("Game")->AddBehaviour<TurnProbe>()->journal = &journal;
    owner = world.CreateObject("Owner");
    Frame();
    Frame();
  }
  // Runs a frame with a call posted for its pointer processing: what the journal says of it.
  std::string PostedFrame() {
    journal.clear();
    events.Post(*owner, [this] { journal.push_back("pointers"); });
    Frame();
    std::string joined;
    for (const std::string& s : journal) joined += (joined.empty() ? "" : " ") + s;
    return joined;
  }
  bool AllBarsAsleep() const {
    for (const Canvas* c : bars)
      if (!c->UpdatesAsleep()) return false;
    return true;
  }
  SceneObject* leader;
  SceneObject* owner;
  std::vector<Canvas*> bars;
  std::vector<std::string> journal;
};

TEST_F(CanvasTurns, CanvasesBehindTheLeaderSleepAndWakeWhenItWouldMissItsTurn) {
  // While the first canvas processes the pointers every frame, the others' hooks would find
  // them done: they sleep. Each way the leader can miss its turn wakes them in time for the
  // next canvas to process before the game's hooks, as it would had they never slept.
  EXPECT_TRUE(AllBarsAsleep());
  EXPECT_FALSE(leader->GetBehaviour<Canvas>()->UpdatesAsleep());
  EXPECT_EQ(PostedFrame(), "pointers game");

  // Switched off: a bar leads from this frame on, and the other bars sleep behind it.
  leader->GetBehaviour<Canvas>()->SetEnabled(false);
  EXPECT_EQ(PostedFrame(), "pointers game");
  EXPECT_FALSE(bars[0]->UpdatesAsleep());
  EXPECT_TRUE(bars[1]->UpdatesAsleep() && bars[2]->UpdatesAsleep());

  // Marked for destruction in the start phase: its turn is passed over in that very frame.
  world.CreateObject("Marker")->AddBehaviour<MarkOnStart>()->target = &bars[0]->Object();
  EXPECT_EQ(PostedFrame(), "pointers game");
  EXPECT_FALSE(bars[1]->UpdatesAsleep());
  EXPECT_TRUE(bars[2]->UpdatesAsleep());

  // Deactivated with its object between frames.
  bars[1]->Object().SetActive(false);
  EXPECT_EQ(PostedFrame(), "pointers game");
  EXPECT_FALSE(bars[2]->UpdatesAsleep());
}

TEST_F(CanvasTurns, SleepingCanvasesLookForASystemAgainOnceTheirsGoes) {
  // The fixture's system lives as long as the test: a world of its own shows a system going.
  World w;
  w.MakeCurrent();
  auto es = std::make_unique<EventSystem>(w);
  SceneObject* first = w.CreateObject("HUD");
  first->AddBehaviour<Canvas>();
  SceneObject* second = w.CreateObject("Bar");
  Canvas* bar = second->AddBehaviour<Canvas>();
  w.Step(1.0f / 60);
  w.Step(1.0f / 60);
  EXPECT_TRUE(bar->UpdatesAsleep());
  es.reset();
  EXPECT_FALSE(bar->UpdatesAsleep());
  EXPECT_EQ(bar->System(), nullptr);
  EventSystem again(w);  // the canvases' hooks find it and register
  w.Step(1.0f / 60);
  EXPECT_EQ(bar->System(), &again);
  world.MakeCurrent();
}

}  // namespace
}  // namespace engine::testing
