// The merge-conflict view's side of the window. A conflicted document is
// resolved in its own editor: the conflict headers with their buttons and
// the merge card floating over the text. No tab shows a separate view of
// the conflicts, so the view's keys, presses, drags and selection answer as
// for a view that is not shown, and the text keeps every key and press. The
// merge card belongs to the text it floats over: a wheel turned over it
// scrolls that text.

#include "zand-app/app/app.h"
#include "zand-app/frame/state/floating_bars.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-editor/document.h"

#include <cmath>

namespace zand::app {

bool App::merge_view_active() const {
    return false;
}

bool App::merge_view_handle_key(const shell::KeyEvent&) {
    return merge_view_active();
}

void App::merge_view_select_all() {}

void App::merge_view_drag(float, float) {}

bool App::merge_view_header_at(float, float) const {
    return false;
}

std::optional<size_t> App::merge_view_card_at(float, float) const {
    return std::nullopt;
}

void App::merge_view_select_card(size_t) {}

std::optional<uint64_t> App::merge_view_row_at(float, float) const {
    return std::nullopt;
}

void App::merge_view_scroll_to(float, float, bool) {}

bool App::merge_card_hit(float x, float y) const {
    return bars.merge_card_shown && rect_holds(bars.merge_card_box, x, y);
}

// As the editor area's wheel: rows by the vertical delta, pixels sideways.
void App::merge_view_scroll(float dx, float dy, float, float) {
    editor::Document* doc = active_document();
    const float line = fonts.editor_line_height;
    if (doc && line > 0 && std::isfinite(dx) && std::isfinite(dy)) {
        doc->scroll_y -= dy / line;
        doc->scroll_x -= dx;
    }
    clamp_active_editor_scroll();
}

} // namespace zand::app
