// Sliders and text fields driven by touches and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

class SliderTest : public UiFixture {
 protected:
  SliderTest() {
    canvas = MakeCanvas("HUD");
    // A 1000-unit track across the middle: x 460 .. 1460 on screen.
    SceneObject* o = MakeRect(canvas, "LaneSlider", {0, 0}, {1000, 40});
    o->AddBehaviour<Image>();
    slider = o->AddBehaviour<Slider>();
    slider->SetMaxValue(100);
    SceneObject* fillArea = MakeRect(o, "FillArea", {0, 0}, {0, 0});
    fillArea->GetBehaviour<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    fill = MakeRect(fillArea, "Fill", {0, 0}, {0, 0})->GetBehaviour<RectTransform>();
    slider->SetFillRect(fill);
    slider->onValueChanged.AddListener([this](float v) { log.push_back("value " + std::to_string(static_cast<int>(v))); });
    slider->onDragBegin.AddListener([this] { log.push_back("begin"); });
    slider->onDragEnd.AddListener([this] {
      log.push_back("end");
      // What the lane slider does at the end of a drag: snap to 0, 50 or 100.
      if (snap) slider->SetValue(std::nearbyint((slider->Value() - 50) / 50) * 50 + 50);
    });
  }
  SceneObject* canvas;
  Slider* slider;
  RectTransform* fill;
  std::vector<std::string> log;
  bool snap = false;
};

TEST_F(SliderTest, PressDragAndReleaseReportBeginValuesAndEnd) {
  Input::TouchDown(3, {560, 540});  // 10 % along
  Frame();
  Input::TouchMove(3, {760, 560});  // 30 %, off the track vertically: still dragging
  Frame();
  Input::TouchMove(3, {2000, 540});  // past the end: clamped
  Frame();
  Input::TouchUp(3, {2000, 540});
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "value 10", "value 30", "value 100", "end"}));
  EXPECT_FLOAT_EQ(slider->Value(), 100);
  EXPECT_EQ(fill->AnchorMax(), (Vec2{1, 1}));
}

TEST_F(SliderTest, ReleasingTheLaneSliderSnapsToTheNearestSetting) {
  snap = true;
  for (auto [x, expected] : std::vector<std::pair<float, float>>{{760, 50}, {1260, 100}, {660, 0}, {1210, 50}}) {
    log.clear();
    Input::TouchDown(0, {x, 540});
    Frame();
    Input::TouchUp(0, {x, 540});  // a tap is a short drag: it ends and snaps too
    Frame();
    EXPECT_FLOAT_EQ(slider->Value(), expected) << "released at x " << x;
    EXPECT_EQ(log.back(), "value " + std::to_string(static_cast<int>(expected)));
  }
}

TEST_F(SliderTest, WholeNumbersRangeAndNotifications) {
  slider->SetWholeNumbers(true);
  log.clear();
  slider->SetValue(42.5f);  // halves go to the even neighbour
  EXPECT_FLOAT_EQ(slider->Value(), 42);
  slider->SetValue(42.2f);  // rounds to the same value: no report
  slider->SetValueWithoutNotify(7);
  EXPECT_EQ(log, (std::vector<std::string>{"value 42"}));
  EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.07f);

  LogCapture capture;
  slider->SetValue(NAN);
  EXPECT_TRUE(capture.Contains("non-finite value refused"));
  EXPECT_FLOAT_EQ(slider->Value(), 7);
  slider->SetMaxValue(5);  // the value follows the new range
  EXPECT_FLOAT_EQ(slider->Value(), 5);
}

TEST_F(SliderTest, GrabbingTheHandleKeepsItUnderTheFinger) {
  SceneObject* area = MakeRect(&slider->Object(), "HandleArea", {0, 0}, {0, 0});
  area->GetBehaviour<RectTransform>()->SetAnchors({0, 0}, {1, 1});
  RectTransform* handle = MakeRect(area, "Handle", {0, 0}, {40, 40})->GetBehaviour<RectTransform>();
  slider->SetHandleRect(handle);
  slider->SetValue(50);
  Frame();
  EXPECT_NEAR(handle->ScreenPosition().x, 960, 0.01f);
  Input::TouchDown(0, {975, 540});  // on the handle, right of its centre: no jump
  Frame();
  EXPECT_FLOAT_EQ(slider->Value(), 50);
  Input::TouchMove(0, {1075, 540});
  Frame();
  EXPECT_NEAR(slider->Value(), 60, 1e-3);
  Input::TouchUp(0, {1075, 540});
  Frame();
  Input::TouchDown(0, {560, 540});  // off the handle: jumps
  Frame();
  EXPECT_NEAR(slider->Value(), 10, 1e-3);
}

TEST_F(SliderTest, DestroyedMidDragAnnouncesNothing) {
  Input::TouchDown(0, {960, 540});
  Frame();
  world.Destroy(&slider->Object());
  Frame();  // freed at the end of this frame
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "value 50"}));
}

TEST_F(SliderTest, SwitchedOffMidDragStillEndsTheDrag) {
  Input::TouchDown(0, {960, 540});
  Frame();
  slider->Object().SetActive(false);
  EXPECT_EQ(log.size(), 2u);
  Frame();  // announced at the next frame, the slider still being there
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "value 50", "end"}));
  slider->Object().SetActive(true);
  Input::TouchUp(0, {960, 540});
  Frame();
  EXPECT_EQ(log.size(), 3u);
}

// ------------------------------------------------------------------ text input

class InputFieldTest : public UiFixture {
 protected:
  InputFieldTest() {
    SceneObject* canvas = MakeCanvas("Popup");
    SceneObject* o = MakeRect(canvas, "NameInput", {0, 0}, {400, 60});
    o->AddBehaviour<Image>();
    field = o->AddBehaviour<InputField>();
    SceneObject* label = MakeRect(o, "Text", {0, 0}, {0, 0});
    label->GetBehaviour<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    text = label->AddBehaviour<Text>();
    text->SetFontSize(30);
    text->SetAlignment(UiTextAnchor::MiddleLeft);
    field->SetTextComponent(text);
    field->SetCharacterLimit(12);
    field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
    MakeImage(canvas, "Elsewhere", {0, -300}, {100, 100});
  }
  void Type(std::u32string_view chars) {
    for (char32_t c : chars) Input::Queue({InputEvent::Type::Text, -1, 0, {}, c});
  }
  void Key(engine::Key k) {
    Input::Queue({InputEvent::Type::KeyDown, -1, static_cast<int>(k), {}, 0});
    Frame();
    Input::Queue({InputEvent::Type::KeyUp, -1, static_cast<int>(k), {}, 0});
  }
  void Tap(Vec2 p) {
    Input::TouchDown(0, p);
    Frame();
    Input::TouchUp(0, p);
    Frame();
  }
  InputField* field;
  Text* text;
  std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, TypingEditingAndReturn) {
  Type(U"Bob");
  Frame();
  EXPECT_EQ(field->GetText(), "");  // not selected yet: typing goes nowhere

  Tap(Centre());
  ASSERT_TRUE(field->IsFocused());
  EXPECT_EQ(events.Selected(), &field->Object());
  Type(U"Bob\t\n\x7f<b>");  // control characters are dropped; markup is just text
  Frame();
  EXPECT_EQ(field->GetText(), "Bob<b>");
  EXPECT_EQ(text->GetText(), "Bob<b>");
  EXPECT_EQ(text->VisibleText(), U"Bob<b>");

  Key(Key::Backspace);
  Key(Key::Left);
  Key(Key::Left);
  Key(Key::Delete);
  Frame();
  EXPECT_EQ(field->GetText(), "Bobb");  // "<" went with Delete at the caret
  EXPECT_EQ(field->CaretPosition(), 3);
  Type(U"ü");
  Frame();
  Key(Key::Home);
  Type(U"X");
  Frame();
  EXPECT_EQ(field->GetText(), "XBobüb");

  Key(Key::Return);
  Frame();
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"XBobüb"}));
  EXPECT_EQ(changes.front(), "Bob<b>");  // one report for the characters of one frame
  EXPECT_EQ(changes.back(), "XBobüb");
}

TEST_F(InputFieldTest, CharacterLimitEscapeAndPressElsewhere) {
  field->SetText("PlayerID12345");  // 13 characters: cut to the limit
  EXPECT_EQ(field->GetText(), "PlayerID1234");
  Tap(Centre());
  Type(U"56");
  Frame();
  EXPECT_EQ(field->GetText(), "PlayerID1234");
  Key(Key::End);  // the press put the caret mid-text
  Key(Key::Backspace);
  Frame();
  EXPECT_EQ(field->GetText(), "PlayerID123");
  Key(Key::Escape);  // back to the text editing began with
  Frame();
  EXPECT_EQ(field->GetText(), "PlayerID1234");
  EXPECT_EQ(ended.size(), 1u);

  Tap(Centre());
  Type(U"!");
  Key(Key::Home);
  Frame();
  Tap(Centre({0, -300}));  // pressing another element ends the edit and keeps the text
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(events.Selected(), nullptr);
  EXPECT_EQ(ended.back(), "PlayerID1234");
}

TEST_F(InputFieldTest, CaretGoesWhereThePressLandsAndIsDrawnWhileEditing) {
  field->SetText("abc");
  // MiddleLeft text: the field's left edge is at x 760 on screen; past the end of the text.
  Tap({1100, 540});
  EXPECT_EQ(field->CaretPosition(), 3);
  Tap({761, 540});
  EXPECT_EQ(field->CaretPosition(), 0);

  UiDrawList list;
  events.BuildDrawList(list, 1920, 1080);
  // Field background, its text and the caret after them.
  ASSERT_EQ(list.Items().size(), 4u);  // + the other image
  EXPECT_EQ(list.Items()[2].kind, UiDrawList::ItemKind::Image);
  const UiQuad& caret = list.Images()[1].quad;
  EXPECT_NEAR(caret.corners[0].x, 760, 2);

  field->DeactivateInputField();
  list.Clear();
  events.BuildDrawList(list, 1920, 1080);
  EXPECT_EQ(list.Items().size(), 3u);
}

}  // namespace
}  // namespace engine::testing
