#pragma once
// What the window does with the records of zand-app/frame/state/overlay_layer.h.

#include "zand-app/frame/state/overlay_layer.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/workspace/state/prompt.h"
#include "zand-render/canvas.h"

namespace zand::app {

struct App;

// The open prompt in its card `rect` (from top_bar_prompt_rect): the card,
// the kind's title and hint, and the field, which reports the input
// method's caret area when it has the keyboard (workspace/paint/prompt.cpp).
void draw_top_bar_prompt(App& app, render::Canvas& canvas, const render::Rect& rect);

// The Git create form's card and contents.
void draw_modal_dialog(App& app, render::Canvas& canvas, const GitFormLayout& layout);

} // namespace zand::app
