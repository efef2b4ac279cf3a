// Text measurement shared by the interface toolkit (caret placement, preferred sizes) and
// the renderer (layout), so both agree where every character is. The glyph atlas of the
// real renderer installs itself as the current metrics; without it an approximation of
// DejaVu Sans answers, so headless runs lay text out almost the same way.
#pragma once

#include <string_view>

namespace engine {

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Advance width of one character at `fontSize` pixels (kerning ignored).
  virtual float Advance(char32_t c, float fontSize) const = 0;
  // Distance from one baseline to the next at `fontSize`.
  virtual float LineHeight(float fontSize) const = 0;
  // Height above the baseline (positive) and depth below it (positive) at `fontSize`.
  virtual float Ascent(float fontSize) const = 0;
  virtual float Descent(float fontSize) const = 0;

  // Width of a single line (a '\n' ends the measured part).
  float MeasureWidth(std::u32string_view text, float fontSize) const;
  // Index of the gap between characters nearest to `x` pixels from the line's start
  // (0 .. text.size()), for placing a caret.
  size_t CaretIndexAt(std::u32string_view text, float fontSize, float x) const;

  // The metrics in use: the installed one, else the approximation.
  static const TextMetrics& Current();
  // Installs `metrics` (nullptr: back to the approximation). The caller keeps it alive.
  static void SetCurrent(const TextMetrics* metrics);
};

// Fixed advances close to DejaVu Sans: what headless runs and tests measure with.
class ApproximateTextMetrics : public TextMetrics {
 public:
  float Advance(char32_t c, float fontSize) const override;
  float LineHeight(float fontSize) const override { return fontSize * 1.164f; }
  float Ascent(float fontSize) const override { return fontSize * 0.928f; }
  float Descent(float fontSize) const override { return fontSize * 0.236f; }
};

}  // namespace engine
