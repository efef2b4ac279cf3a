// The interface toolkit in one include: canvases and their scaler, rectangles and layout
// groups, images and text labels, buttons, sliders and text fields, pointer handlers and
// the EventSystem that routes touches and fills the renderer's draw list.
#pragma once

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_handlers.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_element.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/utf8.h"
