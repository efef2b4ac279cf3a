/*
 * Scans label text one character at a time, handing each character that is not markup to a
 * callback with the size and colour in force there. At a '<', Walk asks ReadTag for the syntax and
 * Walker::Apply for the meaning; when either refuses, the '<' goes out as ordinary text and
 * scanning resumes right after it. Parse and Strip differ only in their callbacks, so they agree
 * on what counts as markup.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

// Folds only `a`, so `b` has to be lower case already; the tag names and the colour table keep to
// that.
bool EqualsAscii(std::u32string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char32_t c = a[i];
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    if (c != static_cast<char32_t>(b[i])) return false;
  }
  return true;
}

int HexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// `rgba` is packed as 0xRRGGBBAA, the order FromRgba unpacks.
struct NamedColor {
  const char* name;
  uint32_t rgba;
};
constexpr NamedColor kNamedColors[] = {
    {"aqua", 0x00ffffff},    {"black", 0x000000ff},   {"blue", 0x0000ffff},      {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},    {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff},  {"green", 0x008000ff},
    {"grey", 0x808080ff},    {"gray", 0x808080ff},    {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},
    {"magenta", 0xff00ffff}, {"maroon", 0x800000ff},  {"navy", 0x000080ff},      {"olive", 0x808000ff},
    {"orange", 0xffa500ff},  {"purple", 0x800080ff},  {"red", 0xff0000ff},       {"silver", 0xc0c0c0ff},
    {"teal", 0x008080ff},    {"white", 0xffffffff},   {"yellow", 0xffff00ff},
};

Color FromRgba(uint32_t v) {
  return {static_cast<float>((v >> 24) & 0xff) / 255.f, static_cast<float>((v >> 16) & 0xff) / 255.f,
          static_cast<float>((v >> 8) & 0xff) / 255.f, static_cast<float>(v & 0xff) / 255.f};
}

// "30", "+10", "-10", "150%" relative to `current`; false when malformed.
bool ParseSize(std::u32string_view value, float current, float& out) {
  if (value.empty() || value.size() > 16) return false;
  std::string ascii;
  for (char32_t c : value) {
    if (c > 127) return false;
    ascii.push_back(static_cast<char>(c));
  }
  bool percent = ascii.back() == '%';
  if (percent) ascii.pop_back();
  // A leading sign means a step from the current size, except before '%': with 20 in force, "+10"
  // gives 30 but "+10%" gives 2.
  bool relative = !percent && (ascii[0] == '+' || ascii[0] == '-');
  if (ascii.empty()) return false;
  char* end = nullptr;
  double number = std::strtod(ascii.c_str(), &end);
  // strtod must consume the whole string: "12px" stops at 'p' and is refused, as is "1e999", which
  // overflows to infinity.
  if (end == ascii.c_str() || *end != '\0' || !std::isfinite(number)) return false;
  double size = percent ? current * number / 100.0 : (relative ? current + number : number);
  out = std::max(RichText::kMinimumSize, static_cast<float>(size));
  return true;
}

enum class TagKind { Size, Color, Bold, Italic };

struct Tag {
  bool closing = false;
  TagKind kind = TagKind::Bold;
  std::u32string_view value;
  size_t length = 0;  // characters of the whole tag, '<' to '>'
};

// Reads a tag starting at text[0] == '<'; false if it is not one we know.
bool ReadTag(std::u32string_view text, Tag& tag) {
  // Takes the nearest '>', so in "a < b <b>" the first '<' yields the body " b <b", matches no
  // name and stays text; the real tag is recognised when Walk reaches it.
  size_t close = text.find(U'>');
  if (close == std::u32string_view::npos) return false;
  std::u32string_view body = text.substr(1, close - 1);
  tag.length = close + 1;
  tag.closing = !body.empty() && body[0] == U'/';
  if (tag.closing) body.remove_prefix(1);
  size_t eq = body.find(U'=');
  std::u32string_view name = body.substr(0, eq);
  tag.value = eq == std::u32string_view::npos ? std::u32string_view{} : body.substr(eq + 1);
  if (tag.value.size() >= 2 && (tag.value.front() == U'"' || tag.value.front() == U'\'') &&
      tag.value.back() == tag.value.front())
    tag.value = tag.value.substr(1, tag.value.size() - 2);
  if (EqualsAscii(name, "size")) tag.kind = TagKind::Size;
  else if (EqualsAscii(name, "color")) tag.kind = TagKind::Color;
  else if (EqualsAscii(name, "b")) tag.kind = TagKind::Bold;
  else if (EqualsAscii(name, "i")) tag.kind = TagKind::Italic;
  else return false;
  // '=' must be present exactly when an opening tag's kind takes a value, so "<size>" and "<b=1>"
  // stay text, and so does "</size=3>".
  bool needsValue = tag.kind == TagKind::Size || tag.kind == TagKind::Color;
  if (tag.closing) return eq == std::u32string_view::npos;
  return needsValue ? eq != std::u32string_view::npos : eq == std::u32string_view::npos;
}

// Open tags of one kind. Labels nest two or three at most; only deeper nesting than the
// inline room reaches the heap.
template <class T>
class TagStack {
 public:
  bool empty() const { return count_ == 0; }
  // The first eight entries sit in inline_, later ones in spill_. With nine pushed this reads
  // spill_; after one pop it reads inline_[7]. Neither back() nor pop_back() checks for an empty
  // stack, so callers test empty() first.
  const T& back() const { return count_ <= kInline ? inline_[count_ - 1] : spill_.back(); }
  void push_back(T value) {
    if (count_ < kInline) inline_[count_] = value;
    else spill_.push_back(value);
    ++count_;
  }
  void pop_back() {
    if (count_ > kInline) spill_.pop_back();
    --count_;
  }

 private:
  static constexpr size_t kInline = 8;
  std::array<T, kInline> inline_{};
  std::vector<T> spill_;
  size_t count_ = 0;
};

// Each kind is tracked separately, so tags of different kinds may close in any order: in
// "<b><size=20>x</b>y</size>" the y is still at 20. Bold and italic keep only a depth, which tells
// a matching closing tag from a stray one.
struct Walker {
  float baseSize;
  Color baseColor;
  TagStack<float> sizes;
  TagStack<Color> colors;
  int bold = 0, italic = 0;

  float Size() const { return sizes.empty() ? baseSize : sizes.back(); }
  Color CurrentColor() const { return colors.empty() ? baseColor : colors.back(); }

  // Applies the tag; false when it does not apply (then it is plain text).
  bool Apply(const Tag& tag) {
    switch (tag.kind) {
      case TagKind::Size: {
        if (tag.closing) {
          if (sizes.empty()) return false;
          sizes.pop_back();
          return true;
        }
        float s;
        // Size() is the enclosing size, so "<size=20><size=150%>" gives 30, and the first closing
        // tag returns to 20.
        if (!ParseSize(tag.value, Size(), s)) return false;
        sizes.push_back(s);
        return true;
      }
      case TagKind::Color: {
        if (tag.closing) {
          if (colors.empty()) return false;
          colors.pop_back();
          return true;
        }
        Color c;
        if (!RichText::ParseColor(tag.value, c)) return false;
        colors.push_back(c);
        return true;
      }
      case TagKind::Bold:
      case TagKind::Italic: {
        int& depth = tag.kind == TagKind::Bold ? bold : italic;
        if (tag.closing) {
          if (depth == 0) return false;
          --depth;
        } else {
          ++depth;
        }
        return true;
      }
    }
    return false;
  }
};

template <class Emit>
void Walk(std::u32string_view text, float baseSize, Color baseColor, Emit emit) {
  Walker w{baseSize, baseColor, {}, {}, 0, 0};
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == U'<') {
      Tag tag;
      if (ReadTag(text.substr(i), tag) && w.Apply(tag)) {
        i += tag.length;
        continue;
      }
    }
    emit(text[i], w.Size(), w.CurrentColor());
    ++i;
  }
}

}  // namespace

bool RichText::ParseColor(std::u32string_view value, Color& out) {
  if (!value.empty() && value[0] == U'#') {
    std::u32string_view hex = value.substr(1);
    int digits[8];
    // Stops at eight digits to stay inside the array; longer values are refused by the length
    // checks below.
    for (size_t k = 0; k < hex.size() && k < 8; ++k)
      if ((digits[k] = HexDigit(hex[k])) < 0) return false;
    auto pair = [&](int k) { return static_cast<float>(digits[k] * 16 + digits[k + 1]) / 255.f; };
    if (hex.size() == 3) {
      // Multiplying by 17 doubles a hex digit: 8 becomes 136, or 0x88, so "#f80" equals "#ff8800".
      out = {static_cast<float>(digits[0] * 17) / 255.f, static_cast<float>(digits[1] * 17) / 255.f,
             static_cast<float>(digits[2] * 17) / 255.f, 1};
      return true;
    }
    if (hex.size() == 6 || hex.size() == 8) {
      out = {pair(0), pair(2), pair(4), hex.size() == 8 ? pair(6) : 1.f};
      return true;
    }
    return false;
  }
  for (const NamedColor& n : kNamedColors)
    if (EqualsAscii(value, n.name)) {
      out = FromRgba(n.rgba);
      return true;
    }
  return false;
}

std::vector<UiTextRun> RichText::Parse(std::u32string_view text, float baseSize, Color baseColor) {
  std::vector<UiTextRun> runs;
  Parse(text, baseSize, baseColor, runs);
  return runs;
}

void RichText::Parse(std::u32string_view text, float baseSize, Color baseColor, std::vector<UiTextRun>& runs) {
  size_t used = 0;
  Walk(text, baseSize, baseColor, [&](char32_t c, float size, Color color) {
    // A run opens only when a character arrives, so tags with no text between them leave no empty
    // run, and "a<b>b</b>" is the single run "ab". Entries from `used` onwards are leftovers of
    // the previous contents, reused before new ones are added and cut off at the end.
    if (used == 0 || runs[used - 1].fontSize != size || !(runs[used - 1].color == color)) {
      if (used == runs.size()) runs.emplace_back();
      UiTextRun& run = runs[used++];
      run.text.clear();
      run.fontSize = size;
      run.color = color;
    }
    runs[used - 1].text.push_back(c);
  });
  runs.resize(used);
}

std::u32string RichText::Strip(std::u32string_view text) {
  std::u32string out;
  // Size 1 and white never reach the output, and no tag's acceptance depends on them, so exactly
  // the tags Parse consumes are removed.
  Walk(text, 1, Color::White(), [&](char32_t c, float, Color) { out.push_back(c); });
  return out;
}

}  // namespace engine
