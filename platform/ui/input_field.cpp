/*
 * Edits a line of text kept as UTF-32 in value_, with caret_ an index between 0 and value_.size(),
 * and mirrors it as UTF-8 into a separate Text. Activation takes the focus and the event system's
 * selection; OnUpdateSelected then applies keys and typed characters until Escape, Return,
 * deactivation or disabling ends the edit. User edits go through Changed(), which refreshes the
 * display before telling listeners. The caret is drawn apart from the text, by PopulateCaret.
 */
#include "platform/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/render/text_metrics.h"
#include "platform/scene/input.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/time.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/utf8.h"

namespace engine {
namespace {
constexpr double kBlinkPeriod = 1.0 / 0.85;  // seconds for one on-off cycle of the caret
// Control characters are refused, so Set and Insert both drop tabs and line feeds.
bool Acceptable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0); }

// Left edge of a line of `width` in `rect` for the alignment's column, and the bottom of the
// first line for its row.
Vec2 LineOrigin(const UiRect& rect, UiTextAnchor a, float width, float lineHeight) {
  // The anchor counts as row * 3 + column: 5 is row 1, column 2, so a 50-wide line in a 200-wide
  // rectangle starts at 150, centred vertically. Row 0 is the top, as y grows upwards.
  int i = static_cast<int>(a);
  float x = rect.x + (rect.width - width) * static_cast<float>(i % 3) * 0.5f;
  float y;
  switch (i / 3) {
    case 0: y = rect.y + rect.height - lineHeight; break;
    case 1: y = rect.y + (rect.height - lineHeight) * 0.5f; break;
    default: y = rect.y; break;
  }
  return {x, y};
}
}  // namespace

std::string InputField::GetText() const { return Utf32ToUtf8(value_); }

void InputField::Set(std::string_view utf8, bool notify) {
  std::u32string v;
  for (char32_t c : Utf8ToUtf32(utf8)) {
    if (!Acceptable(c)) continue;
    // Checked after the filter, so refused characters use up none of the limit.
    if (limit_ > 0 && v.size() >= static_cast<size_t>(limit_)) break;
    v.push_back(c);
  }
  if (v == value_) return;
  value_ = std::move(v);
  caret_ = std::min(caret_, value_.size());
  if (!focused_) caret_ = value_.size();
  Refresh();
  if (notify) onValueChanged.Invoke(GetText());
}

void InputField::SetCharacterLimit(int limit) {
  if (limit < 0) {
    Log::Warning("InputField: negative character limit refused on '" + Object().Name() + "'", &Object());
    return;
  }
  limit_ = limit;
  if (limit_ > 0 && value_.size() > static_cast<size_t>(limit_)) {
    value_.resize(static_cast<size_t>(limit_));
    caret_ = std::min(caret_, value_.size());
    Changed();
  }
}

void InputField::SetTextComponent(Text* text) {
  text_ = text;
  // Typed markup has to show literally, because the caret is placed by measuring every character
  // of value_.
  if (text_) text_->SetRichText(false);
  Refresh();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
  placeholder_ = placeholder;
  Refresh();
}

void InputField::SetCaretPosition(int index) {
  caret_ = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(value_.size())));
  focusTime_ = Time::UnscaledTimeSinceStart();
}

void InputField::Refresh() {
  if (text_) text_->SetText(GetText());
  if (placeholder_) placeholder_->SetEnabled(value_.empty());
}

void InputField::Changed() {
  Refresh();
  onValueChanged.Invoke(GetText());
}

bool InputField::Insert(char32_t c) {
  if (!Acceptable(c)) return false;
  if (limit_ > 0 && value_.size() >= static_cast<size_t>(limit_)) return false;
  value_.insert(value_.begin() + static_cast<std::ptrdiff_t>(caret_), c);
  ++caret_;
  return true;
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  // Set before SetSelected, so that a call back into this method during selection returns at once.
  focused_ = true;
  original_ = value_;
  caret_ = value_.size();
  focusTime_ = Time::UnscaledTimeSinceStart();
  if (auto* es = GetWorld().FindSystem<EventSystem>(); es && es->Selected() != &Object()) es->SetSelected(&Object());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared first, so a nested or repeated call returns early and onEndEdit is raised once per
  // edit.
  focused_ = false;
  if (auto* es = GetWorld().FindSystem<EventSystem>(); es && es->Selected() == &Object()) es->SetSelected(nullptr);
  onEndEdit.Invoke(GetText());
}

void InputField::OnPointerDown(const PointerEventData& data) {
  Selectable::OnPointerDown(data);
  if (!IsInteractable()) return;
  ActivateInputField();
  if (!text_ || !text_->GetRectTransform()) return;
  Vec2 local;
  if (!text_->GetRectTransform()->ScreenToLocal(data.position, local)) return;
  float size = static_cast<float>(text_->FontSize());
  const TextMetrics& m = TextMetrics::Current();
  UiRect r = text_->GetRectTransform()->Rect();
  // Must match the origin PopulateCaret uses, or a press would put the caret beside the character
  // it hit.
  Vec2 origin = LineOrigin(r, text_->Alignment(), m.MeasureWidth(value_, size), m.LineHeight(size));
  SetCaretPosition(static_cast<int>(m.CaretIndexAt(value_, size, local.x - origin.x)));
}

void InputField::OnUpdateSelected() {
  if (!focused_) return;
  if (!IsInteractable()) {
    DeactivateInputField();
    return;
  }
  bool changed = false;
  bool moved = false;
  if (Input::GetKeyDown(Key::Backspace) && caret_ > 0) {
    // The caret steps back before erasing: at 2 in "abc" it becomes 1 and "b" goes.
    value_.erase(--caret_, 1);
    changed = true;
  }
  if (Input::GetKeyDown(Key::Delete) && caret_ < value_.size()) {
    value_.erase(caret_, 1);
    changed = true;
  }
  if (Input::GetKeyDown(Key::Left) && caret_ > 0) --caret_, moved = true;
  if (Input::GetKeyDown(Key::Right) && caret_ < value_.size()) ++caret_, moved = true;
  if (Input::GetKeyDown(Key::Home)) caret_ = 0, moved = true;
  if (Input::GetKeyDown(Key::End)) caret_ = value_.size(), moved = true;
  // Insert stands left of the ||, otherwise characters after the first change would be skipped.
  for (char32_t c : Input::TextTyped()) changed = Insert(c) || changed;
  if (changed || moved) focusTime_ = Time::UnscaledTimeSinceStart();
  if (changed) Changed();

  // Handled after this frame's edits, so Escape discards those too; it also wins over Return when
  // both are pressed.
  if (Input::GetKeyDown(Key::Escape)) {
    if (value_ != original_) {
      value_ = original_;
      caret_ = value_.size();
      Changed();
    }
    DeactivateInputField();
  } else if (Input::GetKeyDown(Key::Return)) {
    onSubmit.Invoke(GetText());
    DeactivateInputField();
  }
}

void InputField::OnCreate() {
  Selectable::OnCreate();
  RectTransform::Ensure(Object())->Link(this);
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  if (!focused_) return;
  focused_ = false;
  auto* es = GetWorld().FindSystem<EventSystem>();
  if (!es) return;
  if (es->Selected() == &Object()) es->SetSelected(nullptr);
  // The text is captured now, since value_ may change before the posted call runs in a later
  // frame.
  es->Post(Object(), [this, text = GetText()] { onEndEdit.Invoke(text); });
}

void InputField::PopulateCaret(UiDrawList& list, const UiDrawContext&) const {
  if (!focused_ || !text_ || !text_->IsActiveAndEnabled() || !text_->GetRectTransform()) return;
  // One cycle lasts about 1.18 seconds and the caret shows in its first half; edits and caret
  // moves reset focusTime_, so it stays visible while typing.
  double phase = std::fmod(Time::UnscaledTimeSinceStart() - focusTime_, kBlinkPeriod);
  if (phase >= kBlinkPeriod * 0.5) return;
  const RectTransform* rt = text_->GetRectTransform();
  // The caret lies in the Text's rectangle, not the field's, so the context passed in is left
  // unused.
  UiDrawContext context{RectTransform::FrameOf(&rt->Object())};
  float size = static_cast<float>(text_->FontSize());
  const TextMetrics& m = TextMetrics::Current();
  float lineHeight = m.LineHeight(size);
  Vec2 origin = LineOrigin(context.frame.rect, text_->Alignment(), m.MeasureWidth(value_, size), lineHeight);
  float x = origin.x + m.MeasureWidth(std::u32string_view(value_).substr(0, caret_), size);
  float width = std::max(1.0f, size * 0.08f);
  UiImage caret;
  caret.quad = context.Quad({x - width * 0.5f, origin.y, width, lineHeight});
  caret.color = text_->DrawColor();
  list.AddImage(std::move(caret));
}

}  // namespace engine
