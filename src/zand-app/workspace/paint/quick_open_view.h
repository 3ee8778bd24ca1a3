#pragma once
// The quick-open picker: the card with its query field and the list of
// files, commands or symbols, or the places list it hosts.

#include "zand-render/canvas.h"

#include <string>
#include <string_view>

namespace zand::app {

struct App;

void draw_quick_open(App& app, render::Canvas& canvas);
void draw_symbol_list(App& app, render::Canvas& canvas, const render::Rect& field, const render::Rect& list);
// "Go to line 12" or "Go to line 12, column 4" for "12" or "12:4".
std::string goto_line_picker_label(std::string_view text);

} // namespace zand::app
