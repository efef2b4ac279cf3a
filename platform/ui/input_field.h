// A one-line text field. A press on it selects it and starts editing (the caret goes where
// it was pressed); typed characters (engine::Input::TextTyped) are inserted at the caret;
// Backspace, Delete, Left, Right, Home and End edit and move; Return ends the edit, Escape
// ends it and restores the text it started with; a press elsewhere ends it too, and so
// does switching the field off (onEndEdit then comes at the start of the next frame).
// Control characters and line breaks are never taken in, and the text is shown with rich
// text off so a typed tag stays literal.
#pragma once

#include <string>
#include <string_view>

#include "platform/render/ui_draw_list.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace engine {

class Text;
struct UiDrawContext;

class InputField : public Selectable, public ISelectHandler {
 public:
  UiEvent<const std::string&> onValueChanged;  // after every change of the text
  UiEvent<const std::string&> onEndEdit;       // when editing ends, however it ends
  UiEvent<const std::string&> onSubmit;        // Return, before onEndEdit

  // UTF-8. Setting it cuts it to the character limit and drops control characters.
  std::string GetText() const;
  void SetText(std::string_view utf8) { Set(utf8, true); }
  void SetTextWithoutNotify(std::string_view utf8) { Set(utf8, false); }
  // Characters (code points) allowed; 0: no limit. Negative counts are refused.
  int CharacterLimit() const { return limit_; }
  void SetCharacterLimit(int limit);

  // The label that shows the text, and the one shown while the text is empty.
  Text* TextComponent() const { return text_; }
  void SetTextComponent(Text* text);
  Graphic* Placeholder() const { return placeholder_; }
  void SetPlaceholder(Graphic* placeholder);

  bool IsFocused() const { return focused_; }
  int CaretPosition() const { return static_cast<int>(caret_); }
  void SetCaretPosition(int index);
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerDown(const PointerEventData& data) override;
  void OnSelect() override { ActivateInputField(); }
  void OnDeselect() override { DeactivateInputField(); }
  void OnUpdateSelected() override;
  void OnCreate() override;
  void OnDisable() override;

  // The caret, drawn after the field's children while editing.
  void PopulateCaret(UiDrawList& list, const UiDrawContext& context) const;

 private:
  void Set(std::string_view utf8, bool notify);
  void Changed();
  void Refresh();
  bool Insert(char32_t c);

  std::u32string value_;
  std::u32string original_;  // the text when editing began (Escape restores it)
  size_t caret_ = 0;
  int limit_ = 0;
  bool focused_ = false;
  double focusTime_ = 0;
  Text* text_ = nullptr;
  Graphic* placeholder_ = nullptr;
};

}  // namespace engine
