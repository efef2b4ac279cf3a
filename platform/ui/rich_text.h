// Rich-text markup of interface labels, split into runs of one size and colour:
//   <size=30>  absolute size in interface units      <size=+10> / <size=-10>  relative
//   <size=150%> relative to the enclosing size      <color=#rrggbb> / #rrggbbaa / a name
//   <b> <i>    accepted and stripped (one face only)
// Tags nest; a closing tag ends the innermost open tag of its kind. Anything that is not a
// well-formed known tag (or a closing tag with nothing open) stays in the text as written.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/color.h"
#include "platform/render/ui_draw_list.h"

namespace engine {

class RichText {
 public:
  // The smallest size a tag can bring a run down to.
  static constexpr float kMinimumSize = 1;

  // Runs in order; adjacent text of the same size and colour is one run. Empty text gives
  // no runs. `baseSize` and the sizes of the runs are in the same units.
  static std::vector<UiTextRun> Parse(std::u32string_view text, float baseSize, Color baseColor);
  // The same into `runs`, whose runs and their texts keep their capacity: a label parsed
  // again into as many runs as before allocates nothing.
  static void Parse(std::u32string_view text, float baseSize, Color baseColor, std::vector<UiTextRun>& runs);
  // The text without markup (what Parse's runs spell together).
  static std::u32string Strip(std::u32string_view text);
  // "#rgb", "#rrggbb", "#rrggbbaa" or a colour name ("red", "white", ...).
  static bool ParseColor(std::u32string_view value, Color& out);
};

}  // namespace engine
