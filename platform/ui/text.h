// An interface text label: a UTF-8 string drawn in one font at a size, alignment and colour,
// with rich-text tags (see RichText) unless switched off. Text typed by players is shown
// with rich text off, so markup in a name stays literal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/ui_draw_list.h"
#include "platform/ui/graphic.h"

namespace engine {

class Text : public Graphic {
 public:
  static constexpr int kDefaultFontSize = 14;

  const std::string& GetText() const { return text_; }
  void SetText(std::string_view utf8);
  // Interface units; sizes below 1 are refused with a warning.
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  UiTextAnchor Alignment() const { return alignment_; }
  void SetAlignment(UiTextAnchor a) { alignment_ = a, Changed(); }
  bool RichTextEnabled() const { return richText_; }
  void SetRichText(bool on);
  UiHorizontalOverflow HorizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(UiHorizontalOverflow o) { horizontalOverflow_ = o, Changed(); }
  UiVerticalOverflow VerticalOverflow() const { return verticalOverflow_; }
  void SetVerticalOverflow(UiVerticalOverflow o) { verticalOverflow_ = o, Changed(); }
  float LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);

  // The runs as drawn, sizes in interface units, colours before the state tint.
  std::vector<UiTextRun> Runs() const;
  // What the label spells without its markup.
  std::u32string VisibleText() const;

  Vec2 PreferredSize() const override;
  void Populate(UiDrawList& list, const UiDrawContext& context) const override;

 private:
  void Reparse() const;

  std::string text_;
  std::u32string codepoints_;
  int fontSize_ = kDefaultFontSize;
  UiTextAnchor alignment_ = UiTextAnchor::UpperLeft;
  bool richText_ = true;
  UiHorizontalOverflow horizontalOverflow_ = UiHorizontalOverflow::Wrap;
  UiVerticalOverflow verticalOverflow_ = UiVerticalOverflow::Truncate;
  float lineSpacing_ = 1;
  mutable std::vector<UiTextRun> runs_;  // colour alpha < 0: the label's own colour
  mutable bool dirty_ = true;
};

}  // namespace engine
