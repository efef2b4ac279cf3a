// A HUD label that changes (the match clock, a reserve count) is decoded, parsed, handed to
// the renderer and laid out again each time; once its buffers have grown to the longest text
// it shows, none of that touches the heap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/text_metrics.h"
#include "platform/render/ui_draw_list.h"
#include "platform/render/ui_tessellator.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/utf8.h"
#include "tests/platform/scene/allocation_counter.h"

using namespace engine;

namespace {

// What a label and the renderer keep between changes.
struct Label {
  std::u32string codepoints;
  std::vector<UiTextRun> runs;
  UiDrawList list;
  TextLayoutScratch scratch;
  std::vector<LaidOutGlyph> glyphs;
  ApproximateTextMetrics metrics;

  size_t Show(const std::string& utf8) {
    Utf8ToUtf32(utf8, codepoints);
    RichText::Parse(codepoints, 20, Color::White(), runs);
    list.Clear();
    UiText& text = list.NextText();
    text.quad = {{{0, 0}, {0, 40}, {60, 40}, {60, 0}}};  // narrow: the longer texts wrap
    text.runs.resize(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      text.runs[i].text.assign(runs[i].text);
      text.runs[i].fontSize = runs[i].fontSize;
      text.runs[i].color = runs[i].color;
    }
    LayoutText(list.Texts()[0], metrics, glyphs, scratch);
    return glyphs.size();
  }
};

TEST(InterfaceTextAllocations, ALabelShownAgainAllocatesNothingOnceItsBuffersHaveGrown) {
  // The reserve label's markup with a line that wraps, and a clock: each warmed up with the
  // longest text it shows.
  Label reserve, clock;
  ASSERT_GT(reserve.Show("<size=-10>X</size><color=#ff0000>99</color> and a few words more"), 0u);
  ASSERT_GT(clock.Show("10:59"), 0u);
  std::vector<std::string> reserves, clocks;
  for (int n = 0; n < 100; ++n) {
    reserves.push_back("<size=-10>X</size><color=#ff0000>" + std::to_string(n % 10) + "</color> and a few words");
    clocks.push_back(std::to_string(n / 60) + ":" + std::to_string(10 + n % 50));
  }
  allocation_counter::Window window;
  size_t shown = 0;
  for (int n = 0; n < 100; ++n) shown += reserve.Show(reserves[n]) + clock.Show(clocks[n]);
  EXPECT_EQ(window.Count(), 0u);
  EXPECT_GT(shown, 0u);
}

}  // namespace
