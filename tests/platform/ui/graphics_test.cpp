// What images and text labels hand the renderer: rich-text runs, fills, material copies.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text.h"
#include "platform/ui/utf8.h"
#include "tests/platform/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// Checks the way from markup to drawing in two stages. The parsing tests call the rich-text and
// UTF-8 functions directly and compare the runs or characters they return. The scene tests build
// canvases through the fixture, let `events.BuildDrawList` collect them, and read the texts,
// images and canvases back from the list without drawing. Sizes are given in interface units and
// reach the list in screen pixels, so the screen size is set before the list is built.
struct RunSpec {
  std::u32string text;
  float size;
};

struct RichCase {
  std::u32string markup;
  std::vector<RunSpec> runs;  // at base size 40
};

class RichTextRuns : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextRuns, SplitsIntoRunsOfOneSize) {
  const RichCase& c = GetParam();
  std::vector<UiTextRun> runs = RichText::Parse(c.markup, 40, Color::White());
  // Stops on a count mismatch, because the loop indexes `c.runs` by positions in `runs` and a
  // longer result would read past its end.
  ASSERT_EQ(runs.size(), c.runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
    EXPECT_FLOAT_EQ(runs[i].fontSize, c.runs[i].size) << "run " << i;
  }
}

// A signed size is added to the enclosing one, so +5 inside 20 gives 25, and a closing tag returns
// to the size outside it. 40 - 100 falls below the floor and becomes `kMinimumSize`. Bold and
// italic tags vanish without splitting the run, and an unclosed size tag holds to the end of the
// text.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextRuns,
    ::testing::Values(
        // The reserve label of a card slot: a small "X" then the count.
        RichCase{U"<size=-10>X</size>3", {{U"X", 30}, {U"3", 40}}},
        RichCase{U"<size=20>a<size=+5>b</size>c</size>d", {{U"a", 20}, {U"b", 25}, {U"c", 20}, {U"d", 40}}},
        RichCase{U"<size=50%>h</size><SIZE=\"60\">i</SIZE>", {{U"h", 20}, {U"i", 60}}},
        RichCase{U"<size=-100>tiny</size>", {{U"tiny", RichText::kMinimumSize}}},
        RichCase{U"<b>bold</b> <i>it</i>", {{U"bold it", 40}}},
        // Malformed or unknown markup stays as written.
        RichCase{U"a</size>b<size=big>c<foo>d<size=10", {{U"a</size>b<size=big>c<foo>d<size=10", 40}}},
        RichCase{U"<size=10>unclosed", {{U"unclosed", 10}}}, RichCase{U"", {}}),
    // The markup's letters and digits, after the case's position (two cases may share them).
    [](const ::testing::TestParamInfo<RichCase>& info) {
      // Test names must be unique and free of punctuation: the index does the first, the filter
      // the second. `ch < 128` comes before `std::isalnum`, which is undefined beyond unsigned
      // char. The first case becomes Case0size10Xsize3.
      std::string name = "Case" + std::to_string(info.index);
      for (char32_t ch : info.param.markup)
        if (ch < 128 && std::isalnum(static_cast<int>(ch)) && name.size() < 40) name += static_cast<char>(ch);
      return name;
    });

TEST(RichTextColor, ColourTagsAndNames) {
  // Eight hex digits carry alpha last: 80 is 128, hence 128 / 255. A closing tag goes back to the
  // colour around it, so `d` is black again.
  std::vector<UiTextRun> runs = RichText::Parse(U"a<color=#ff000080>b<color=blue>c</color></color>d", 10, Color::Black());
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].color, Color::Black());
  EXPECT_NEAR(runs[1].color.r, 1, 1e-6);
  EXPECT_NEAR(runs[1].color.a, 128.0 / 255, 1e-6);
  EXPECT_EQ(runs[2].color, Color::Blue());
  EXPECT_EQ(runs[3].color, Color::Black());
  Color c;
  EXPECT_FALSE(RichText::ParseColor(U"#12345", c));
  EXPECT_FALSE(RichText::ParseColor(U"#gg0000", c));
  EXPECT_EQ(RichText::Strip(U"<color=red>P1</color> <size=+2>wins</size>"), U"P1 wins");
}

// The decoder gives one U+FFFD per rejected byte and then resumes: the three bytes of the
// surrogate make three, and the `x` after them survives.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf32("a\xC3\xBC\xE2\x82\xAC"), U"aü€");
  EXPECT_EQ(Utf8ToUtf32("\xC3"), U"\uFFFD");              // cut off
  EXPECT_EQ(Utf8ToUtf32("\xC0\xAF"), U"\uFFFD\uFFFD");    // overlong
  EXPECT_EQ(Utf8ToUtf32("\xED\xA0\x80x"), U"\uFFFD\uFFFD\uFFFDx");  // a surrogate
  EXPECT_EQ(Utf32ToUtf8(U"ü€😀"), "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
}

using Graphics = UiFixture;

TEST_F(Graphics, TextLabelHandsScaledRunsToTheRenderer) {
  Input::SetScreenSize(3840, 2160);  // twice the reference: everything doubles
  SceneObject* canvas = MakeCanvas("HUD");
  Text* clock = MakeRect(canvas, "MatchTimer", {0, 400}, {200, 60})->AddBehaviour<Text>();
  clock->SetText("0:59");
  clock->SetFontSize(40);
  clock->SetAlignment(UiTextAnchor::MiddleCenter);
  clock->SetColor(Color::Red());
  Text* reserve = MakeRect(canvas, "Reserve", {0, 0}, {100, 50})->AddBehaviour<Text>();
  reserve->SetText("<size=-10>X</size>3");
  reserve->SetFontSize(30);

  UiDrawList list;
  events.BuildDrawList(list, 3840, 2160);
  ASSERT_EQ(list.Texts().size(), 2u);
  const UiText& t = list.Texts()[0];
  EXPECT_FLOAT_EQ(t.fontSize, 80);
  ASSERT_EQ(t.runs.size(), 1u);
  EXPECT_EQ(t.runs[0].text, U"0:59");
  EXPECT_EQ(t.runs[0].color, Color::Red());
  EXPECT_EQ(t.alignment, UiTextAnchor::MiddleCenter);
  // The 200 x 60 label is 400 x 120 pixels around (1920, 1080 + 800), so corner 0, the lower left,
  // lies 200 left of and 60 below that centre.
  EXPECT_NEAR(t.quad.corners[0].x, 1920 - 200, 0.01);
  EXPECT_NEAR(t.quad.corners[0].y, 1080 + 740, 0.01);
  const UiText& r = list.Texts()[1];
  ASSERT_EQ(r.runs.size(), 2u);
  // The tag's -10 applies before the screen scale: (30 - 10) * 2 is 40, where scaling first would
  // give 50.
  EXPECT_FLOAT_EQ(r.runs[0].fontSize, 40);
  EXPECT_FLOAT_EQ(r.runs[1].fontSize, 60);

  Vec2 preferred = clock->PreferredSize();
  EXPECT_GT(preferred.x, 40);
  EXPECT_LT(preferred.x, 120);
}

TEST_F(Graphics, FillAmountIsClampedAndShapesTheFilledPart) {
  SceneObject* canvas = MakeCanvas("HUD");
  Image* bar = MakeImage(canvas, "HealthFill", {0, 0}, {400, 40});
  bar->SetType(ImageType::Filled);
  bar->SetFillMethod(UiFillMethod::Horizontal);
  bar->SetFillAmount(0.5f);
  // The rectangle is relative to the central pivot, so 400 x 40 spans -200..200 and -20..20. Half
  // from origin 0 starts at -200, or at -20 when vertical.
  UiRect left = bar->FilledRect();
  EXPECT_FLOAT_EQ(left.x, -200);
  EXPECT_FLOAT_EQ(left.width, 200);
  bar->SetFillOrigin(1);  // from the right
  EXPECT_FLOAT_EQ(bar->FilledRect().x, 0);
  bar->SetFillMethod(UiFillMethod::Vertical);
  bar->SetFillOrigin(0);
  EXPECT_FLOAT_EQ(bar->FilledRect().height, 20);
  EXPECT_FLOAT_EQ(bar->FilledRect().y, -20);

  bar->SetFillMethod(UiFillMethod::Radial360);
  bar->SetFillOrigin(6);  // taken modulo the four origins
  UiDrawList list;
  events.BuildDrawList(list, 1920, 1080);
  ASSERT_EQ(list.Images().size(), 1u);
  EXPECT_EQ(list.Images()[0].type, UiImageType::Filled);
  EXPECT_FLOAT_EQ(list.Images()[0].fillAmount, 0.5f);
  EXPECT_EQ(list.Images()[0].fillOrigin, 2);

  bar->SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1);
  bar->SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0);
  list.Clear();
  events.BuildDrawList(list, 1920, 1080);
  EXPECT_TRUE(list.Images().empty());  // nothing of an empty fill is drawn
  LogCapture log;
  bar->SetFillAmount(NAN);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0);
}

TEST_F(Graphics, MaterialCopiesKeepOneIconsPropertiesToItself) {
  SceneObject* canvas = MakeCanvas("Hand");
  Image* a = MakeImage(canvas, "Card0", {-100, 0}, {80, 80});
  Image* b = MakeImage(canvas, "Card1", {100, 0}, {80, 80});
  EXPECT_EQ(a->GetMaterial(), b->GetMaterial());  // both on the shared default
  EXPECT_EQ(a->GetMaterial()->Shader(), ShaderKind::InterfaceImage);

  // `CopyMaterial` also puts the copy on the image, so from here `a` stops sharing with `b`, and
  // values set on `own` stay off the default.
  auto own = a->CopyMaterial();
  own->SetFloat(Material::CooldownId(), 0.25f);
  own->SetFloat(Material::ColorOnId(), 0);
  EXPECT_NE(a->GetMaterial(), b->GetMaterial());
  EXPECT_FALSE(b->GetMaterial()->HasFloat(Material::CooldownId()));

  // A second copy (a flash started on the card) carries the earlier settings over.
  auto flash = a->CopyMaterial();
  EXPECT_FLOAT_EQ(flash->GetFloat(Material::CooldownId()), 0.25f);
  flash->SetFloat(Material::FlashAmountId(), 0.7f);
  EXPECT_FALSE(own->HasFloat(Material::FlashAmountId()));

  UiDrawList list;
  events.BuildDrawList(list, 1920, 1080);
  ASSERT_EQ(list.Images().size(), 2u);
  EXPECT_EQ(list.Images()[0].material.get(), flash.get());
  EXPECT_EQ(list.Images()[1].material, nullptr);  // the renderer's default
}

TEST_F(Graphics, CanvasesAreDrawnInSortOrderAndStateTintsApply) {
  SceneObject* top = MakeCanvas("Popup", 10);
  SceneObject* bottom = MakeCanvas("HUD", -1);
  MakeImage(top, "Cover", {0, 0}, {10, 10})->SetColor({0, 1, 0, 1});
  Image* faded = MakeImage(bottom, "Faded", {0, 0}, {10, 10});
  faded->SetColor({1, 1, 1, 0.5f});
  faded->SetStateTint({0.5f, 0.5f, 0.5f, 1});
  MakeImage(bottom, "Invisible", {0, 0}, {10, 10})->SetColor(Color::Clear());
  UiDrawList list;
  events.BuildDrawList(list, 1920, 1080);
  ASSERT_EQ(list.Canvases().size(), 2u);
  ASSERT_EQ(list.Images().size(), 2u);
  // Canvas -1 comes first although it was made second. Colour and tint multiply per channel, and
  // the image with zero alpha leaves no record, hence two images from three.
  EXPECT_EQ(list.Images()[0].color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(list.Images()[1].color, (Color{0, 1, 0, 1}));
  EXPECT_LT(list.Canvases()[0].sortOrder, list.Canvases()[1].sortOrder);
}

TEST_F(Graphics, CanvasWithoutAnEventSystemSaysSoOnce) {
  World other;
  LogCapture log;
  SceneObject* canvas = other.CreateObject("Lonely");
  canvas->AddBehaviour<Canvas>();
  // Three frames, to show that the warning is not repeated with each one.
  other.RunFrames(3, 1.0f / 60);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("has no EventSystem"));
  world.MakeCurrent();
}

}  // namespace
}  // namespace engine::testing
