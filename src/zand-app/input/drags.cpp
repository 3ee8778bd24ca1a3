// The drags a press starts and every move drives: each kind's step for the
// pointer's new position. A drag whose document, terminal or view went away
// ends without effect.

#include "zand-app/input/drags.h"
#include "zand-app/input/internal.h"

#include "zand-app/app/app.h"
#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/git/state/commit_panel.h"
#include "zand-app/git/state/git_log_tab.h"
#include "zand-app/git/state/list_scroll.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/pointer_state.h"
#include "zand-app/input/scrollbar_geometry.h"
#include "zand-app/input/state/text_unit.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/layout/state/sidebar.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/sidebar/state/tree_view_state.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-app/workspace/state/search_panel.h"
#include "zand-editor/document.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {

using K = PointerDrag::Kind;

// The sidebar: narrower than this hides it; it is at least SIDEBAR_MIN wide
// and leaves the editor EDITOR_MIN_BESIDE_SIDEBAR unless that is less.
constexpr float SIDEBAR_HIDE_BELOW = 115;
// A dragged width from 115 up to 230 is held at 230, so the sidebar stops shrinking for a stretch
// before it hides.
constexpr float SIDEBAR_MIN = 230;
constexpr float EDITOR_MIN_BESIDE_SIDEBAR = 320;
// The thumb's inset from the track's start.
constexpr float THUMB_INSET = 6;

// The focuses that sidebar_resize hands over to the editor when it hides the sidebar, so that keys
// don't keep going to a view no longer shown.
bool sidebar_focus(Focus f) {
    switch (f) {
    case Focus::FileTree:
    case Focus::SearchQuery:
    case Focus::SearchReplace:
    case Focus::SearchInclude:
    case Focus::SearchExclude:
    case Focus::SearchResults:
    case Focus::GitPanelField:
    case Focus::GitChangeList:
        return true;
    default:
        return false;
    }
}

// Each step works from the width at the press, not from the last step, so clamping never
// accumulates. Pressed at x 300 with width 300, a move to 100 gives 100 and hides the sidebar; a
// move back to 200 in the same drag gives 200, which shows it again at 230.
void sidebar_resize(App& app, float press_x, float width_at_press, float x) {
    float w = width_at_press + (x - press_x);
    if (w < SIDEBAR_HIDE_BELOW) {
        if (app.sidebar_visible) {
            // Puts back the width from before the drag, since earlier steps may have left the
            // clamped 230 here. The next time the sidebar is shown it then starts from the user's
            // own width.
            app.sidebar_width = width_at_press;
            app.set_sidebar_visible(false);
        }
        if (sidebar_focus(app.focus)) app.focus = Focus::Editor;
        return;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. In a window 500 wide, 500 - 320 = 180 is raised to 230, so both bounds are 230.
    app.sidebar_width = std::clamp(
        w, SIDEBAR_MIN, std::max(app.layout.window.width - EDITOR_MIN_BESIDE_SIDEBAR, SIDEBAR_MIN));
    if (app.sidebar_visible)
        app.relayout();
    else
        app.set_sidebar_visible(true);
}

// The panel asks for a size; the layout may give less, and what it gave is
// what the next move starts from. A panel the layout had no room for keeps
// the size asked.
void terminal_resize(App& app, float press, float size_at_press, float x, float y) {
    bool right = app.terminal_panel_animation().side == TerminalSide::Right;
    // A reference into app.terminal, so the asked size is in place when relayout() reads the
    // state, and the correction below is stored as well.
    float& size = right ? app.terminal.width : app.terminal.height;
    // The panel grows against the axis: moving left or up enlarges it. With size 200 pressed at y
    // 600, a move to 550 asks for 200 - (550 - 600) = 250.
    size = size_at_press - (right ? x - press : y - press);
    app.relayout();
    float given = right ? app.layout.terminal_panel.width : app.layout.terminal_panel.height;
    if (given > 0) size = given;
}

// Sets the split as a share of both panes plus the one pixel between them. With panes of 499 and
// 500 the total is 1000, so a width of 499 at the press dragged 101 to the right gives 0.6.
void preview_split(App& app, float press_x, float width_at_press, float x) {
    float total = app.layout.editor_area.width + app.layout.split_preview.width + 1;
    // Written as a negation so that a NaN total is turned away too; std::clamp would let the
    // resulting NaN through into the ratio.
    if (!(total > 0)) return;
    app.split_ratio = std::clamp((width_at_press + x - press_x) / total, 0.0f, 1.0f);
    app.relayout();
}

// A thumb dragged along a bar: the new scroll as a share 0 … 1 of the
// scrollable range; none when the content fits the view.
std::optional<float> thumb_progress(const Rect& view, bool horizontal, float scroll, float content,
                                    float grab, float pointer) {
    // Only the thumb's length is used from here on; its new position comes from the pointer alone.
    std::optional<Rect> thumb = horizontal ? horizontal_scrollbar_thumb(view, scroll, content)
                                           : vertical_scrollbar_thumb(view, scroll, content);
    if (!thumb) return std::nullopt;
    float start = horizontal ? view.x : view.y;
    float length = horizontal ? view.width : view.height;
    float track = std::max(length - SCROLLBAR_STRIP, 0.0f);
    float thumb_length = horizontal ? thumb->width : thumb->height;
    // `grab` is how far into the thumb the press landed, so the thumb doesn't jump to the pointer.
    // With start 100, track 300, thumb 60, grab 10 and pointer 236, this is (236 - 10 - 106) / 240
    // = 0.5. The floor of 1 avoids dividing by zero when the thumb fills the track.
    float p = (pointer - grab - (start + THUMB_INSET)) / std::max(track - thumb_length, 1.0f);
    return p > 0 ? std::min(p, 1.0f) : 0.0f;
}

// Each case measures its bar in pixels, then turns the share into the unit its own scroll is kept
// in. Where the view or its thumb is missing, the scroll stays as it was.
void thumb_drag(App& app, ScrollbarId id, float grab, float x, float y) {
    switch (id) {
    case ScrollbarId::EditorText: {
        editor::Document* doc = app.active_document();
        if (!doc) return;
        // A tab showing a log list is measured by that list's geometry, yet its position is still
        // written to the document's scroll_y, in rows.
        if (std::optional<GitLogListScroll> list = app.active_git_log_list_scroll()) {
            if (auto p = thumb_progress(list->list, false, list->offset, list->content, grab, y))
                doc->scroll_y = *p * app.max_scroll_rows();
            break;
        }
        // scroll_y counts rows, so it is multiplied by the line height for the pixel geometry, and
        // the share is applied to the row range. With 200 rows of scroll, a share of 0.25 gives
        // row 50.
        if (auto p =
                thumb_progress(app.editor_text_rect(), false, doc->scroll_y * app.fonts.editor_line_height,
                               app.scroll_extent_px(), grab, y))
            doc->scroll_y = *p * app.max_scroll_rows();
        break;
    }
    case ScrollbarId::TreeVertical: {
        const Rect& view = app.layout.file_tree;
        // The content is one row taller than the tree's rows, so 9 rows measure as 10. The
        // subtraction below must use this same height, or a share of 1 would miss the end.
        float content =
            app.file_tree ? float(app.file_tree->rows.size() + 1) * TREE_ROW_HEIGHT : TREE_ROW_HEIGHT;
        if (auto p = thumb_progress(view, false, app.tree_view.scroll_y, content, grab, y))
            app.tree_view.scroll_y = *p * (content - view.height);
        break;
    }
    case ScrollbarId::TreeHorizontal: {
        const Rect& view = app.layout.file_tree;
        float content = app.tree_view.content_width;
        if (auto p = thumb_progress(view, true, app.tree_view.scroll_x, content, grab, x))
            app.tree_view.scroll_x = *p * std::max(content - view.width, 0.0f);
        break;
    }
    case ScrollbarId::SearchResults: {
        const Rect list = app.search_results_layout().list;
        if (!(list.width > 0 && list.height > 0)) return;
        float content = float(app.search_panel.rows.size() + 1) * SEARCH_ROW_PITCH;
        if (auto p = thumb_progress(list, false, app.search_panel.scroll, content, grab, y))
            app.search_panel.scroll = *p * (content - list.height);
        break;
    }
    case ScrollbarId::CommitList: {
        std::optional<Rect> view = app.commit_list_area();
        if (!view) return;
        // Built so that subtracting the view's height leaves commit_panel_height() as the
        // scrollable range.
        float content = view->height + app.commit_panel_height();
        if (auto p = thumb_progress(*view, false, app.commit_panel.scroll, content, grab, y))
            app.commit_panel.scroll = *p * (content - view->height);
        break;
    }
    case ScrollbarId::Terminal:
        // The terminal gets the bare share and turns it into a scroll position itself.
        if (std::optional<TerminalScrollbar> bar = app.terminal_scrollbar_geometry())
            if (auto p = thumb_progress(bar->view, false, bar->scroll, bar->content, grab, y))
                app.drag_terminal_scrollbar(*p);
        break;
    }
}

// The kinds that drive_pointer_drag ends when no document is active.
bool text_drag(K kind) {
    return kind == K::TextUnits || kind == K::TextLines || kind == K::Box || kind == K::AddedCaret;
}

// A drag record's unit byte; a byte out of range selects by chars.
SelectionUnit selection_unit(uint8_t unit) {
    return unit <= uint8_t(SelectionUnit::Line) ? SelectionUnit(unit) : SelectionUnit::Char;
}

bool terminal_drag(K kind) {
    return kind == K::TerminalSelect || kind == K::TerminalMouseReport;
}

} // namespace

// Compares only the fields that a kind gives meaning to, so leftovers in the others don't make two
// drags differ. Kinds that carry nothing, such as LogDetails, are equal as soon as the kinds
// match. A new kind with data needs a case here, or the default treats all its drags as equal.
bool PointerDrag::eq(const PointerDrag& x, const PointerDrag& y) {
    if (x.kind != y.kind) return false;
    switch (x.kind) {
    case K::TextLines:
    case K::AddedCaret:
        return x.start == y.start;
    case K::SidebarResize:
    case K::TerminalResize:
    case K::PreviewSplit:
    case K::LogDivider:
        return x.press == y.press && x.value == y.value;
    // Here `unit` holds the ScrollbarId and `value` the grab offset within the thumb.
    case K::ScrollbarThumb:
        return x.unit == y.unit && x.value == y.value;
    case K::TerminalMouseReport:
        return x.unit == y.unit;
    case K::DiffCaret:
        return x.unit == y.unit && x.alt == y.alt && x.start == y.start && x.end == y.end;
    case K::TextUnits:
    case K::DiffText:
        return x.unit == y.unit && x.start == y.start && x.end == y.end;
    case K::Box:
    case K::DiffPointer:
        return x.start == y.start && x.end == y.end;
    default:
        return true;
    }
}

void drive_pointer_drag(App& app, float x, float y) {
    PointerDrag& drag = app.input_state.pointer_drag;
    if (drag.kind == K::None) {
        // With no drag in progress, a move over the terminal panel is still passed on as plain
        // motion.
        if (rect_holds(app.layout.terminal_panel, x, y)) app.report_terminal_motion(x, y);
        return;
    }
    // What the drag worked on is gone: it ends here.
    if ((text_drag(drag.kind) && !app.active_document()) ||
        (terminal_drag(drag.kind) && !app.terminal_has_active_tab()) ||
        (drag.kind == K::TerminalResize && !(app.terminal_panel_animation().fraction > 0))) {
        // `drag` is a reference, so this clears the stored record and later moves count as plain
        // motion. The check stands before the one for finite positions, so even a bad position
        // ends a stale drag.
        drag = PointerDrag{};
        return;
    }
    // Bad positions drive nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // The steps below receive `app` and can reach the stored record through it; the copy keeps
    // this step's values fixed.
    PointerDrag d = drag;
    switch (d.kind) {
    case K::None:
        break;
    case K::TextUnits:
        // The `unit` byte is read according to the kind: a TextUnit here, a ScrollbarId for
        // thumbs, a SelectionUnit for diff text.
        drag_select_by_unit(app, TextUnit(d.unit), d.start, d.end, x, y);
        break;
    case K::TextLines:
        drag_select_lines(app, d.start, x, y);
        break;
    case K::Box:
        app.drag_box_select(x, y);
        break;
    case K::AddedCaret:
        app.drag_select_to(x, y);
        break;
    case K::SidebarResize:
        sidebar_resize(app, d.press, d.value, x);
        break;
    case K::LogDetails:
        app.git_details_drag(x, y);
        break;
    case K::PreviewText:
        app.drag_in_markdown_preview(x, y);
        break;
    case K::MergeView:
        app.merge_view_drag(x, y);
        break;
    case K::TerminalSelect:
    case K::TerminalMouseReport:
        app.drag_autoscroll_terminal(x, y);
        break;
    case K::TerminalResize:
        terminal_resize(app, d.press, d.value, x, y);
        break;
    case K::PreviewSplit:
        preview_split(app, d.press, d.value, x);
        break;
    case K::LogDivider:
        // The details pane widens as the pointer goes left: a width of 300 pressed at x 800 and
        // moved to 750 asks for 350.
        app.git_log.git_log_details_width =
            git_log_details_width(app.layout.editor_area.width, d.value - (x - d.press));
        app.relayout();
        app.needs_redraw = true;
        break;
    case K::ScrollbarThumb:
        thumb_drag(app, ScrollbarId(d.unit), d.value, x, y);
        break;
    case K::FieldSelect:
        field_selection_step(app, x, y);
        break;
    case K::DiffCaret:
        app.diff_drag_right_text(selection_unit(d.unit), d.start, d.end, d.alt != 0, x, y);
        break;
    case K::DiffPointer:
        app.diff_drag_right_box(d.start, d.end, x, y);
        break;
    case K::DiffText:
        app.diff_drag_left_text(selection_unit(d.unit), d.start, d.end, x, y);
        break;
    }
    app.needs_redraw = true;
}

} // namespace zand::app
