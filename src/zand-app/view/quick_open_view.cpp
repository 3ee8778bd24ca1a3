// draw_quick_open: the picker's card, its query field and its list.

#include "zand-app/view/quick_open_view.h"

#include "zand-app/app/app.h"

namespace zand::app {

void draw_quick_open(App&, render::Canvas&) {}

void draw_symbol_list(App&, render::Canvas&, const render::Rect&, const render::Rect&) {}

std::string goto_line_picker_label(std::string_view) {
    return {};
}

} // namespace zand::app
