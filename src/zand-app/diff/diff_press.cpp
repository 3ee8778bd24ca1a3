// A primary press in a diff tab: a control runs its action; the left text
// or gutter selects in the left text; the right text or gutter of a
// work-tree diff places the followed document's carets and selections; each
// press in a text starts the drag that extends it.

#include "zand-app/app/app.h"
#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/diff/diff_pointer.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-editor/document_list.h"

namespace zand::app {

namespace {

SelectionUnit unit_of(uint8_t count, bool in_gutter) {
    if (in_gutter || count == 3) return SelectionUnit::Line;
    return count == 2 ? SelectionUnit::Word : SelectionUnit::Char;
}

// The anchor range a press extends from: with Shift (not on a double
// press) the existing selection's anchor, else the unit range pressed.
std::pair<uint64_t, uint64_t> press_anchor(bool extend, std::optional<uint64_t> anchor,
                                           std::pair<uint64_t, uint64_t> unit) {
    if (extend && anchor) return {*anchor, *anchor};
    return unit;
}

void left_press(App& app, const ActiveDiff& diff, uint8_t count, float x, float y) {
    const SelectionUnit unit = unit_of(count, rect_holds(diff.columns.left_gutter, x, y));
    const std::optional<uint64_t> offset = app.diff_left_offset_at(x, y);
    editor::DiffView& view = app.documents.documents[diff.tab].diff_tab->view;
    view.right_focused = false;
    if (!offset) return;
    const auto [s, e] = selection_unit_range(editor::DocumentText(view.left.text), unit, *offset);
    std::optional<uint64_t> anchor;
    if (view.left_selection) anchor = view.left_selection->first;
    const auto [a, b] = press_anchor(app.input_state.modifiers.shift && count != 2, anchor, {s, e});
    view.left_selection = extend_from_anchor(a, b, s, e);
    app.input_state.pointer_drag =
        PointerDrag{.kind = PointerDrag::Kind::DiffText, .unit = uint8_t(unit), .start = a, .end = b};
}

void right_press(App& app, const ActiveDiff& diff, uint8_t count, float x, float y) {
    const bool in_gutter = rect_holds(diff.columns.right_gutter, x, y);
    const shell::Modifiers mods = app.input_state.modifiers;
    if (mods.shift && mods.alt && !in_gutter) {
        app.diff_start_right_box(x, y);
        return;
    }
    const SelectionUnit unit = unit_of(count, in_gutter);
    // This may open the followed file: the tab is found again after it.
    const std::optional<DiffRightOffset> at = app.diff_right_offset_at(FollowedOpening::OpenFile, x, y);
    if (!at) return;
    editor::Document& doc = app.documents.documents[at->document];
    const auto [s, e] = selection_unit_range(doc.text(), unit, at->offset);
    PointerDrag drag{.kind = PointerDrag::Kind::DiffCaret, .unit = uint8_t(unit), .start = s, .end = e};
    if (mods.alt && !in_gutter) {
        // The toggle keeps the selection history itself.
        const size_t before = doc.selection_snapshot().selections.size();
        doc.toggle_cursor_at(at->offset);
        doc.primary_goal_column = std::nullopt;
        // Only a caret that was added follows the pointer.
        if (doc.selection_snapshot().selections.size() > before)
            drag.alt = 1;
        else
            drag = PointerDrag{};
    } else {
        doc.push_selection_history();
        doc.commit_pending_selection();
        const auto [a, b] = press_anchor(mods.shift && count != 2, doc.primary_anchor, {s, e});
        const auto [anchor, head] = extend_from_anchor(a, b, s, e);
        doc.selections.reset();
        doc.primary_anchor = anchor;
        doc.primary_head = head;
        doc.primary_goal_column = std::nullopt;
        drag.start = a;
        drag.end = b;
    }
    if (editor::Document* tab = app.active_document(); tab && tab->diff_tab) tab->diff_tab->view.right_focused = true;
    app.input_state.preedit_editor.clear();
    app.input_state.pointer_drag = drag;
    app.restart_caret_blink();
}

} // namespace

bool App::diff_view_shown() const {
    const editor::Document* doc = active_document();
    return doc && doc->diff_tab;
}

void App::diff_view_pointer(float x, float y) {
    const uint8_t count = note_click(x, y);
    focus = Focus::Editor;
    needs_redraw = true;
    for (const DiffTarget& target : diff_targets)
        if (rect_holds(target.rect, x, y)) {
            diff_tab_event(target.action);
            return;
        }
    const std::optional<ActiveDiff> diff = active_diff(*this);
    if (!diff) return;
    const DiffColumns& c = diff->columns;
    if (rect_holds(c.left_text, x, y) || rect_holds(c.left_gutter, x, y)) {
        left_press(*this, *diff, count, x, y);
        return;
    }
    if (!rect_holds(c.body, x, y)) return;
    editor::DiffView& view = documents.documents[diff->tab].diff_tab->view;
    view.left_selection.reset();
    if (view.right.path && (rect_holds(c.right_text, x, y) || rect_holds(c.right_gutter, x, y)))
        right_press(*this, *diff, count, x, y);
}

} // namespace zand::app
