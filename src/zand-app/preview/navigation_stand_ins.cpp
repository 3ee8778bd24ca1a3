// Stand-ins of the preview panes for the editor area's keys.

#include "zand-app/app/app.h"

#include <cmath>

namespace zand::app {

bool App::markdown_caret_in_table() const {
    return stand_ins.markdown_caret_in_table;
}

void App::edit_markdown_table(std::string_view what) {
    stand_ins.record("edit_markdown_table", what);
}

// Each key is recorded, even when the preset answer says the preview does not take it.
bool App::markdown_preview_edit_key(shell::NamedKey named, bool shift) {
    stand_ins.record("markdown_preview_edit_key", {int64_t(named), int64_t(shift)});
    return stand_ins.markdown_preview_takes_keys;
}

float App::preview_visible_height() const {
    return stand_ins.preview_visible_height;
}

float App::preview_line_height() const {
    return stand_ins.preview_line_height;
}

// A finite step loses its fraction toward zero: 12.7 records 12 and -0.5 records 0. Infinity is
// sorted out first because converting it to an integer is undefined.
void App::scroll_markdown_preview(float delta_y) {
    // Infinite steps record as the sign alone.
    int64_t recorded = std::isinf(delta_y) ? (delta_y > 0 ? 1 : -1) : int64_t(delta_y);
    stand_ins.record("scroll_markdown_preview", {recorded});
}

// The answer is a preset flag that is not reset here.
bool App::clear_preview_selection() {
    stand_ins.record("clear_preview_selection");
    return stand_ins.preview_has_selection;
}

} // namespace zand::app
