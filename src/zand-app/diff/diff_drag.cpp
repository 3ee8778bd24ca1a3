// The drags of a diff tab: a selection of the left text, a selection or an
// added caret's selection in the followed document, and a column selection
// there. A drag never opens the followed document.

#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/diff/diff_pointer.h"

#include "zand-app/app/app.h"
#include "zand-app/diff/diff_geometry.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"

#include <algorithm>

namespace zand::app {

namespace {

// Called at the end of the drags that move a caret in the followed document.
void caret_shown(App& app) {
    app.restart_caret_blink();
    app.needs_redraw = true;
}

} // namespace

// Scrolls by one row per call while the pointer is above or below the body, and returns y moved
// inside it. With a body from 130 to 500, a pointer at 520 scrolls down one row and gives 499, one
// at 120 scrolls up and gives 131.
float diff_drag_autoscroll(App& app, float y) {
    const render::Rect area = diff_tab_area(app);
    const float top = area.y + DIFF_HEADER_HEIGHT;
    const float bottom = area.y + area.height;
    if (editor::Document* doc = app.active_document(); doc && (y < top || y > bottom)) {
        doc->scroll_y += y < top ? -1.0f : 1.0f;
        app.clamp_active_editor_scroll();
    }
    // An area too low for a body leaves the range empty: its top wins.
    return std::max(std::min(y, bottom - 1), top + 1);
}

void App::diff_drag_left_text(SelectionUnit unit, uint64_t anchor_start, uint64_t anchor_end, float x,
                              float y) {
    // Scrolling comes first, so the offset is looked up in the rows now under the pointer.
    const float held = diff_drag_autoscroll(*this, y);
    const std::optional<uint64_t> offset = diff_left_offset_at(x, held);
    editor::Document* doc = active_document();
    if (!offset || !doc || !doc->diff_tab) return;
    editor::DiffView& view = doc->diff_tab->view;
    // The range of the unit under the pointer is joined with the one the drag began on, so both
    // ends stay on whole units.
    const auto [s, e] = selection_unit_range(editor::DocumentText(view.left.text), unit, *offset);
    view.left_selection = extend_from_anchor(anchor_start, anchor_end, s, e);
    needs_redraw = true;
}

void App::diff_drag_right_text(SelectionUnit unit, uint64_t anchor_start, uint64_t anchor_end,
                               bool added_cursor, float x, float y) {
    const float held = diff_drag_autoscroll(*this, y);
    // When the followed document is not open the drag ends here, though the view may already have
    // scrolled.
    const std::optional<DiffRightOffset> at = diff_right_offset_at(FollowedOpening::OnlyIfOpen, x, held);
    if (!at) return;
    editor::Document& doc = documents.documents[at->document];
    const auto [s, e] = selection_unit_range(doc.text(), unit, at->offset);
    const auto [anchor, head] = extend_from_anchor(anchor_start, anchor_end, s, e);
    // An added caret's selection goes through set_selection; a plain drag writes the primary
    // selection directly. That also drops the goal column, which belonged to the caret's former
    // place.
    if (added_cursor) {
        doc.set_selection(anchor, head);
    } else {
        doc.primary_anchor = anchor;
        doc.primary_head = head;
        doc.primary_goal_column = std::nullopt;
    }
    caret_shown(*this);
}

// The corner where the drag began stays fixed, and the box is built anew from it on each call.
void App::diff_drag_right_box(uint64_t anchor_line, uint64_t anchor_column, float x, float y) {
    const float held = diff_drag_autoscroll(*this, y);
    const std::optional<DiffRightLocation> at =
        diff_right_location(*this, FollowedOpening::OnlyIfOpen, x, held);
    const std::optional<ActiveDiff> diff = active_diff(*this);
    if (!at || !diff) return;
    // The tab width is taken from the diff tab, where the pointer is, and not from the followed
    // document; it is raised to at least 1.
    const uint64_t tab_width = document_tab_width(documents.documents[diff->tab]);
    documents.documents[at->document].box_selection(anchor_line, anchor_column, at->line, at->column,
                                                    std::max<uint64_t>(tab_width, 1));
    caret_shown(*this);
}

// Begins a column selection. Unlike the drags, this press may open the followed document.
void App::diff_start_right_box(float x, float y) {
    focus = Focus::Editor;
    input_state.preedit_editor.clear();
    const std::optional<DiffRightLocation> at = diff_right_location(*this, FollowedOpening::OpenFile, x, y);
    if (!at) return;
    // Saved once at the press, so the steps of the drag add no history of their own.
    documents.documents[at->document].push_selection_history();
    if (editor::Document* tab = active_document(); tab && tab->diff_tab) {
        // The right side takes the focus and the left selection goes, so only one side shows a
        // selection.
        tab->diff_tab->view.right_focused = true;
        tab->diff_tab->view.left_selection.reset();
    }
    // For this drag, `start` and `end` hold the line and column of the press, not a range of
    // offsets.
    input_state.pointer_drag =
        PointerDrag{.kind = PointerDrag::Kind::DiffPointer, .start = at->line, .end = at->column};
    // Runs the first step with both corners at the press, which replaces the former selection
    // before the pointer moves.
    diff_drag_right_box(at->line, at->column, x, y);
}

} // namespace zand::app
