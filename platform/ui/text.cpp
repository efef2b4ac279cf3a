/*
 * Holds a label's string and turns it lazily into styled runs. Setters that affect the runs set
 * `dirty_`; the const readers call Reparse first, which rebuilds the mutable `runs_` only when
 * needed. Runs without a colour tag carry a negative alpha, which ParseColor cannot produce, and
 * get the label's colour when read or drawn.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/utf8.h"

namespace engine {
namespace {
// Marks runs that have no colour tag of their own: they take the label's colour when drawn,
// so a colour change needs no new parse.
constexpr Color kOwnColor{-1, -1, -1, -1};
}  // namespace

void Text::SetText(std::string_view utf8) {
  if (text_ == utf8) return;
  text_.assign(utf8);
  Utf8ToUtf32(text_, codepoints_);
  dirty_ = true;
  Changed();
}

void Text::SetFontSize(int size) {
  if (size < 1) {
    Log::Warning("Text: font size " + std::to_string(size) + " refused on '" + Object().Name() + "'", &Object());
    return;
  }
  if (size != fontSize_) dirty_ = true, Changed();
  fontSize_ = size;
}

void Text::SetRichText(bool on) {
  if (on != richText_) dirty_ = true, Changed();
  richText_ = on;
}

void Text::SetLineSpacing(float spacing) {
  if (!std::isfinite(spacing)) {
    Log::Warning("Text: non-finite line spacing refused on '" + Object().Name() + "'", &Object());
    return;
  }
  // The runs do not hold the spacing, so no new parse is needed.
  lineSpacing_ = spacing;
  Changed();
}

void Text::Reparse() const {
  if (!dirty_) return;
  dirty_ = false;
  float size = static_cast<float>(fontSize_);
  if (richText_) {
    RichText::Parse(codepoints_, size, kOwnColor, runs_);
  } else {
    // Plain text is one run, and empty text none, matching what RichText::Parse gives.
    runs_.resize(codepoints_.empty() ? 0 : 1);
    if (!runs_.empty()) {
      runs_[0].text.assign(codepoints_);
      runs_[0].fontSize = size;
      runs_[0].color = kOwnColor;
    }
  }
}

std::vector<UiTextRun> Text::Runs() const {
  Reparse();
  std::vector<UiTextRun> out = runs_;
  for (auto& r : out)
    if (r.color.a < 0) r.color = GetColor();
  return out;
}

std::u32string Text::VisibleText() const {
  Reparse();
  std::u32string out;
  for (const auto& r : runs_) out += r.text;
  return out;
}

Vec2 Text::PreferredSize() const {
  Reparse();
  const TextMetrics& m = TextMetrics::Current();
  float width = 0, line = 0;
  int lines = 1;
  // `line` carries on across runs, because a change of style does not end a line. Only '\n' does;
  // wrapping is not considered.
  for (const auto& r : runs_) {
    for (char32_t c : r.text) {
      if (c == U'\n') {
        width = std::max(width, line);
        line = 0;
        ++lines;
        continue;
      }
      line += m.Advance(c, r.fontSize);
    }
  }
  width = std::max(width, line);
  // The height follows the label's own font size, whatever the size tags say. With a line height
  // of 20 and spacing 1.5, "a\nb" is 60 high; empty text counts as one line.
  float lineHeight = m.LineHeight(static_cast<float>(fontSize_)) * lineSpacing_;
  return {width, lineHeight * static_cast<float>(lines)};
}

void Text::Populate(UiDrawList& list, const UiDrawContext& context) const {
  const UiRect& rect = context.frame.rect;
  if (rect.width <= 0 || rect.height <= 0) return;
  Reparse();
  if (runs_.empty()) return;
  Color own = DrawColor();
  // A transparent label can still show runs with their own colour tag, so it is skipped only if it
  // has none. The early returns all come before NextText, so nothing is requested for a label that
  // draws nothing.
  if (own.a <= 0 && std::all_of(runs_.begin(), runs_.end(), [](const UiTextRun& r) { return r.color.a < 0; }))
    return;
  float scale = context.VerticalScale();
  UiText& item = list.NextText();
  item.quad = context.Quad(rect);
  item.runs.resize(runs_.size());
  for (size_t i = 0; i < runs_.size(); ++i) {
    const UiTextRun& r = runs_[i];
    UiTextRun& run = item.runs[i];
    run.text.assign(r.text);
    run.fontSize = r.fontSize * scale;
    // Tagged runs ignore the label's colour but still follow the state tint.
    run.color = r.color.a < 0 ? own : r.color * StateTint();
  }
  item.fontSize = static_cast<float>(fontSize_) * scale;
  item.alignment = alignment_;
  item.horizontalOverflow = horizontalOverflow_;
  item.verticalOverflow = verticalOverflow_;
  item.lineSpacing = lineSpacing_;
}

}  // namespace engine
