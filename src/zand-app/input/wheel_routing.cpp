// The wheel: its delta turned into logical pixels once, then taken by the
// first area under the pointer, which moves its own scroll value within its
// limits. Only stored values change here; nothing is laid out again, so a
// fast touchpad costs a few comparisons per event.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/frame/state/dialog.h"
#include "zand-app/frame/state/tab_strip_state.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_form.h"
#include "zand-app/git/state/git_text_fields.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/state/list_scroll.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/preview/state/preview_panes.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/overflow_label.h"
#include "zand-app/sidebar/state/sidebar_state.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document.h"
#include "zand-render/window_renderer.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

// Lines or columns one notch of a line-based wheel moves.
constexpr float WHEEL_LINES_PER_NOTCH = 3;
// How long the editor eases towards where the wheel put its scroll.
constexpr auto WHEEL_SCROLL_DURATION = std::chrono::milliseconds(120);
// Quick open's list: rows, the query field above it and the padding below,
// and the band the places list's header takes.
constexpr float QUICK_OPEN_ROW = 24;
constexpr float QUICK_OPEN_FIELD = 36;
constexpr float QUICK_OPEN_PADDING = 12;
constexpr float PLACES_BAND = 28;

// A scroll moved by `delta` towards the start, kept within [0, limit].
float scrolled(float scroll, float delta, float limit) {
    return std::clamp(scroll - delta, 0.0f, std::max(limit, 0.0f));
}

} // namespace

void App::handle_wheel(const shell::Wheel& wheel) {
    close_editor_hint();
    // The wheel moves the editor at once, not at the end of an animation.
    frame.editor_scroll.reset();

    float dx, dy;
    if (wheel.lines) {
        dx = wheel.dx * editor_char_width * WHEEL_LINES_PER_NOTCH;
        dy = wheel.dy * fonts.editor_line_height * WHEEL_LINES_PER_NOTCH;
    } else {
        float s = renderer ? scale_factor : 1.0f;
        dx = wheel.dx / s;
        dy = wheel.dy / s;
    }
    // Shift turns a plain vertical wheel sideways; a touchpad has both axes.
    bool straight = !input_state.modifiers.shift || dx != 0 || !wheel.lines;
    float x = frame.pointer_x, y = frame.pointer_y;
    bool sidebar_shown = layout.sidebar.x + layout.sidebar.width > 0;

    if (dialog || frame.confirm_dialog_open) return;

    if (frame.context_menu_open) {
        // Only a level under the pointer scrolls; nothing under the menu does.
        menu_wheel(x, y, dy);
        return;
    }

    if (git_form) return;

    if (frame.settings_page_open) {
        if (rect_holds(settings_layout().panel, x, y)) settings_scroll(dy);
        return;
    }

    if (quick_open.visible && rect_holds(layout.quick_open, x, y)) {
        float height = quick_open.last_valid ? quick_open.last_height : layout.quick_open.height;
        float band = quick_open.places_open() ? PLACES_BAND : 0;
        float viewport = std::max(height - QUICK_OPEN_FIELD - QUICK_OPEN_PADDING -
                                      std::min(std::max(height - QUICK_OPEN_FIELD, 0.0f), band),
                                  0.0f);
        float limit = std::max(float(quick_open.result_count) * QUICK_OPEN_ROW - viewport, 0.0f);
        if (!quick_open.places_open()) {
            quick_open.scroll = scrolled(quick_open.scroll, dy, limit);
        } else {
            // Whole rows only; what is short of a row waits for the next event.
            float a = dy + quick_open.places_remainder;
            float k = std::trunc(a / QUICK_OPEN_ROW);
            quick_open.places_remainder = a - QUICK_OPEN_ROW * k;
            quick_open.scroll = scrolled(quick_open.scroll, QUICK_OPEN_ROW * k,
                                         std::ceil(limit / QUICK_OPEN_ROW) * QUICK_OPEN_ROW);
        }
        set_pointer_target(pointer_target_at(x, y));
        needs_redraw = true;
        return;
    }

    if (rect_holds(layout.tab_strip, x, y)) {
        float d = std::abs(dx) > std::abs(dy) ? dx : dy;
        tab_strip.scroll = std::min(std::max(0.0f, tab_strip.content_width - layout.tab_strip.width),
                                    std::max(0.0f, tab_strip.scroll - d));
        refresh_hover();
        needs_redraw = true;
        return;
    }

    bool over_sidebar = sidebar_shown && rect_holds(layout.sidebar, x, y);
    if (sidebar.view == SidebarView::Commit && over_sidebar) {
        const CommitPanelLayout panel = commit_panel_layout(shell::monotonic_now());
        if (rect_holds(panel.message_box, x, y)) {
            // The painter keeps the caret's line in view only when the caret
            // or the text changes, so a wheeled scroll stays.
            FieldLayout& message = git_fields.commit_message.painted;
            message.scroll = std::max(0.0f, message.scroll - dy);
            needs_redraw = true;
        } else if (rect_holds(panel.change_list, x, y)) {
            commit_panel.scroll = scrolled(commit_panel.scroll, dy, commit_panel_height());
            set_pointer_target(pointer_target_at(x, y));
            needs_redraw = true;
        }
        return;
    }

    if (sidebar.view == SidebarView::Search && over_sidebar) {
        search_panel.scroll = scrolled(search_panel.scroll, dy, search_results_max_scroll());
        set_pointer_target(pointer_target_at(x, y));
        needs_redraw = true;
        return;
    }

    if (over_sidebar || (tree_overflow_label.shown && rect_holds(tree_overflow_label.rect, x, y))) {
        float v = straight ? dy : 0;
        float h = straight ? dx : dy;
        // One empty row stays below the last.
        float rows = file_tree ? float(file_tree->rows.size()) : 0;
        float limit = std::max(0.0f, (rows + 1) * TREE_ROW_HEIGHT - layout.file_tree.height);
        tree_view.scroll_y = std::min(limit, std::max(0.0f, tree_view.scroll_y - v));
        if (h != 0 && (v == 0 || std::abs(h) > std::abs(v)))
            tree_view.scroll_x =
                scrolled(tree_view.scroll_x, h, tree_view.content_width - layout.file_tree.width);
        refresh_hover();
        needs_redraw = true;
        return;
    }

    if (std::optional<GitLogListScroll> list = active_git_log_list_scroll();
        list && rect_holds(list->list, x, y)) {
        // The list scrolls in rows, within the range its painter draws.
        editor::Document& doc = *active_document();
        const float rows = std::isfinite(doc.scroll_y) ? doc.scroll_y : 0;
        const float limit = git_log_max_scroll_rows(*git_log_tab(doc));
        doc.scroll_y = list->row_height > 0 ? scrolled(rows, dy / list->row_height, limit) : 0;
        set_pointer_target(pointer_target_at(x, y));
        needs_redraw = true;
        return;
    }

    if (rect_holds(layout.terminal_panel, x, y)) {
        terminal_wheel(dy);
        needs_redraw = true;
        return;
    }

    if (table_pane_hit(x, y)) {
        table_preview_wheel(straight ? dx : dy, straight ? dy : 0, x, y);
        return;
    }

    if (markdown_preview_visible() && rect_holds(previews->markdown_preview.viewport, x, y)) {
        scroll_preview_by(dy);
        return;
    }

    if (merge_card_hit(x, y)) {
        if (straight)
            merge_view_scroll(dx, dy, x, y);
        else
            merge_view_scroll(dy, 0, x, y);
        needs_redraw = true;
        return;
    }

    if (rect_holds(layout.editor_area, x, y)) {
        float h = straight ? dx : dy;
        float v = straight ? dy : 0;
        editor::Document* doc = active_document();
        float line_height = fonts.editor_line_height;
        if (doc && line_height > 0) {
            // Where the eased scroll shows now: the next frames ease on from there.
            Instant now = shell::monotonic_now();
            float shown = doc->scroll_y;
            if (frame.wheel_scroll && frame.wheel_scroll->document == doc->id &&
                frame.wheel_scroll->animation.running())
                shown = frame.wheel_scroll->from + (frame.wheel_scroll->target - frame.wheel_scroll->from) *
                                                       frame.wheel_scroll->animation.eased(now);
            doc->scroll_y -= v / line_height;
            doc->scroll_x -= h;
            clamp_active_editor_scroll();
            if (v != 0) {
                Animation animation = start_animation(*this, WHEEL_SCROLL_DURATION);
                if (animation.running())
                    frame.wheel_scroll = WheelScroll{doc->id, animation, shown, doc->scroll_y};
            }
        } else {
            clamp_active_editor_scroll();
        }
        needs_redraw = true;
        return;
    }

    needs_redraw = true;
}

} // namespace zand::app
