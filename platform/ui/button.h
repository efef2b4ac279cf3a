// A button: a press that lifts on the same button clicks it (a finger that slides off
// before lifting does not), and only while it is interactable.
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  UiEvent<> onClick;

  void OnPointerClick(const PointerEventData& data) override;
};

}  // namespace engine
