// App::draw_hunk_popup: one change of the active document against HEAD,
// with its old lines.

#include "zand-app/git/change_popup_view.h"

#include "zand-app/app/app.h"

namespace zand::app {

void draw_popup_tool_button(App&, const PopupToolbar&, render::Canvas&, float& x, uint8_t) {
    x -= 26;
}

void draw_popup_tool_separator(App&, const PopupToolbar&, render::Canvas&, float& x) {
    x -= 10;
}

std::string line_range_text(std::string_view, uint64_t, uint64_t) {
    return {};
}

std::optional<std::string> git_head_short_id(const git::ChangeMarkerState&) {
    return std::nullopt;
}

void App::draw_hunk_popup(render::Canvas&) {
    change_popup_view.shown = false;
    change_popup_view.buttons.clear();
}

} // namespace zand::app
