// A diff tab's own keys: Esc lets go of the view's selection, then of the
// file it follows; while it follows a work-tree file every other key is that
// file's, typed through the tab; otherwise the movement keys scroll it.

#include "zand-app/app/app.h"
#include "zand-editor/document.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using shell::KeyEvent;
using shell::NamedKey;

// Side steps move by this many char advances.
constexpr float SIDE_STEP_CHARS = 4;

// The scroll a movement key gives, in rows down and pixels right; none for
// a key that does not scroll.
struct ScrollStep {
    float rows = 0, x = 0;
    // To the top (-1) or to the end (+1) instead of by rows.
    int to_edge = 0;
};

std::optional<ScrollStep> scroll_step(const App& app, NamedKey key, bool ctrl) {
    const float line = app.fonts.editor_line_height;
    const float visible = line > 0 ? std::floor(std::max(app.editor_text_rect().height, 0.0f) / line) : 0;
    const float page = std::max(std::max(visible, 1.0f) - 1, 1.0f);
    const float side = SIDE_STEP_CHARS * std::max(app.editor_char_width, 0.0f);
    switch (key) {
    case NamedKey::ArrowDown:
        return ctrl ? ScrollStep{.to_edge = 1} : ScrollStep{.rows = 1};
    case NamedKey::ArrowUp:
        return ctrl ? ScrollStep{.to_edge = -1} : ScrollStep{.rows = -1};
    case NamedKey::PageDown:
        return ScrollStep{.rows = page};
    case NamedKey::PageUp:
        return ScrollStep{.rows = -page};
    case NamedKey::Home:
        return ScrollStep{.to_edge = -1};
    case NamedKey::End:
        return ScrollStep{.to_edge = 1};
    case NamedKey::ArrowLeft:
        return ScrollStep{.x = -side};
    case NamedKey::ArrowRight:
        return ScrollStep{.x = side};
    default:
        return std::nullopt;
    }
}

} // namespace

void App::diff_view_key(const KeyEvent& key, bool ctrl) {
    editor::Document* doc = active_document();
    if (!doc || !doc->diff_tab) return;
    editor::DiffView& view = doc->diff_tab->view;
    const bool named = key.kind == KeyEvent::Kind::Named;

    if (named && key.named == NamedKey::Escape) {
        if (view.left_selection)
            view.left_selection.reset();
        else if (view.right_focused)
            view.right_focused = false;
        else
            return;
        needs_redraw = true;
        return;
    }

    // As the commands are: the followed file's tab takes the key and the
    // tab comes back with its diff caught up.
    if (std::optional<FollowingDiff> following = active_following_diff()) {
        DocumentForPath file = document_for_path(following->path, true);
        if (file.editable && file.index) {
            edit_through_comparison(following->tab, *file.index, [&] { editor_tab_handle_key(key, ctrl); });
            return;
        }
    }

    if (!named) return;
    std::optional<ScrollStep> step = scroll_step(*this, key.named, ctrl);
    if (!step) return;
    if (step->to_edge < 0)
        doc->scroll_y = 0;
    else if (step->to_edge > 0)
        doc->scroll_y = max_scroll_rows();
    else
        doc->scroll_y += step->rows;
    doc->scroll_x += step->x;
    // Keys leave the view on a whole line.
    if (std::isfinite(doc->scroll_y)) doc->scroll_y = std::floor(doc->scroll_y);
    clamp_active_editor_scroll();
    needs_redraw = true;
}

} // namespace zand::app
