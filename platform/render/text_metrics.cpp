/*
 * Measures a line by summing character advances, for widths and caret positions alike. Current
 * returns the installed metrics, or a static approximation built on first use when none are
 * installed. That approximation sorts characters into width classes and scales them by font size.
 */
#include "platform/render/text_metrics.h"

#include <cmath>

namespace engine {
namespace {

const TextMetrics* g_current = nullptr;

const TextMetrics& Approximation() {
  static const ApproximateTextMetrics approximation;
  return approximation;
}

}  // namespace

float TextMetrics::MeasureWidth(std::u32string_view text, float fontSize) const {
  float width = 0;
  for (char32_t c : text) {
    if (c == U'\n') break;
    width += Advance(c, fontSize);
  }
  return width;
}

size_t TextMetrics::CaretIndexAt(std::u32string_view text, float fontSize, float x) const {
  float pen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\n') return i;
    float a = Advance(text[i], fontSize);
    // The middle of each character decides: with advances of 10, x 14 gives index 1 and x 15 gives
    // index 2.
    if (x < pen + a * 0.5f) return i;
    pen += a;
  }
  return text.size();
}

const TextMetrics& TextMetrics::Current() { return g_current ? *g_current : Approximation(); }

void TextMetrics::SetCurrent(const TextMetrics* metrics) { g_current = metrics; }

// Advances of DejaVu Sans in ems, by character class.
float ApproximateTextMetrics::Advance(char32_t c, float fontSize) const {
  float em;
  if (c == U'\n' || c == U'\r') em = 0;
  else if (c == U' ') em = 0.318f;
  else if (c == U'\t') em = 1.272f;
  else if (c >= U'0' && c <= U'9') em = 0.636f;
  else if (c == U'i' || c == U'l' || c == U'j' || c == U'.' || c == U',' || c == U':' || c == U';' || c == U'!' ||
           c == U'|' || c == U'\'')
    em = 0.3f;
  else if (c == U'm' || c == U'w' || c == U'M' || c == U'W') em = 0.95f;
  else if (c >= U'A' && c <= U'Z') em = 0.7f;
  else em = 0.6f;
  // The classes are in ems, so a digit at size 20 advances 12.72 pixels.
  return em * fontSize;
}

}  // namespace engine
