// Where a point falls in a diff tab: the text columns, the left text's char
// under it, and the followed document's line, column and char under it.

#include "zand-app/diff/state/diff_pointer.h"
#include "zand-app/diff/diff_pointer.h"

#include "zand-app/app/app.h"
#include "zand-app/diff/diff_geometry.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-editor/document_list.h"
#include "zand-editor/text_columns.h"
#include "zand-editor/word_boundaries.h"

#include <algorithm>
#include <limits>
#include <variant>

namespace zand::app {

namespace {

// The tab must be a diff tab at a valid index, which active_diff checks before it hands out an
// ActiveDiff. The reference points into the document list, so it must not be used after a call
// that may open a document.
const editor::DiffView& view_of(const App& app, const ActiveDiff& diff) {
    return app.documents.documents[diff.tab].diff_tab->view;
}

// The row of a side's list under y, for the tab's shared scroll.
std::optional<uint64_t> row_under(const App& app, const ActiveDiff& diff, editor::DiffSide side, float y) {
    const editor::Document& tab = app.documents.documents[diff.tab];
    const render::Rect& body = diff.columns.body;
    // Both sides share scroll_y but have row lists of their own, so the scroll is first turned
    // into this side's row at the top of the body.
    const float first = diff_side_rows(view_of(app, diff), side, body, tab.scroll_y, diff.row_height).first;
    return diff_row_at(first, body.y, diff.row_height, y);
}

uint64_t column_under(const App& app, const ActiveDiff& diff, const render::Rect& text, float x) {
    return diff_column_at(text.x, app.documents.documents[diff.tab].scroll_x, diff.advance, x);
}

} // namespace

// The result holds the tab's index and copied measures, not a reference to the document. Take it
// afresh once the list of documents may have changed.
std::optional<ActiveDiff> active_diff(const App& app) {
    const std::optional<size_t> active = app.documents.active;
    if (!active || *active >= app.documents.documents.size()) return std::nullopt;
    const editor::Document& doc = app.documents.documents[*active];
    if (!doc.diff_tab) return std::nullopt;
    const float advance = std::max(app.editor_char_width, 0.0f);
    return ActiveDiff{*active, diff_view_columns(diff_tab_area(app), doc.diff_tab->view, advance),
                      app.fonts.editor_line_height, advance};
}

bool App::diff_over_text(float x, float y) const {
    const std::optional<ActiveDiff> diff = active_diff(*this);
    if (!diff) return false;
    return rect_holds(diff->columns.left_text, x, y) || diff_over_right_text(x, y);
}

// Without a followed path the right text is not a target, even when the point lies inside its
// rectangle.
bool App::diff_over_right_text(float x, float y) const {
    const std::optional<ActiveDiff> diff = active_diff(*this);
    return diff && view_of(*this, *diff).right.path && rect_holds(diff->columns.right_text, x, y);
}

// Goes from y to a row, from the row to a line of the left text, then from x to a column and a
// char of that line. The result is a char offset in the whole left text.
std::optional<uint64_t> App::diff_left_offset_at(float x, float y) const {
    const std::optional<ActiveDiff> diff = active_diff(*this);
    if (!diff) return std::nullopt;
    const editor::DiffView& view = view_of(*this, *diff);
    const std::optional<uint64_t> r = row_under(*this, *diff, editor::DiffSide::Left, y);
    if (!r) return std::nullopt;
    const platform::Rope& text = view.left.text;
    // Below the last row: the end of the text.
    if (*r >= view.left_rows.size()) return text.len_chars();
    const auto* row = std::get_if<editor::DiffLineRow>(&view.left_rows[*r]);
    // A row that stands for no line, such as a fold, has no offset; left_press then keeps the
    // selection as it was.
    if (!row) return std::nullopt;
    if (row->line >= text.len_lines()) return text.len_chars();
    const uint64_t column = column_under(*this, *diff, diff->columns.left_text, x);
    const editor::Document& tab = documents.documents[diff->tab];
    const size_t tab_width = size_t(std::max<uint64_t>(document_tab_width(tab), 1));
    const uint64_t index =
        editor::line_char_at_column(editor::DocumentText(text), row->line, column, tab_width);
    // A point right of the line's text lands at its end: with a line starting at char 40 and 5
    // chars long, index 9 gives 45.
    return text.line_to_char(row->line) + std::min<uint64_t>(index, text.line_len_chars(row->line));
}

std::optional<DiffRightLocation> diff_right_location(App& app, FollowedOpening open, float x, float y) {
    const std::optional<ActiveDiff> diff = active_diff(app);
    if (!diff) return std::nullopt;
    const editor::DiffView& view = view_of(app, *diff);
    // Written as a negation so that a NaN y is refused too.
    if (!view.right.path || !(y >= diff->columns.body.y)) return std::nullopt;
    const std::optional<uint64_t> r = row_under(app, *diff, editor::DiffSide::Right, y);
    if (!r) return std::nullopt;
    DiffRightLocation location;
    location.column = column_under(app, *diff, diff->columns.right_text, x);
    if (*r >= view.right_rows.size()) {
        // Larger than any real line, so the clamp at the end turns it into the document's last
        // line.
        location.line = std::numeric_limits<uint64_t>::max();
        location.past_end = true;
    } else if (const auto* row = std::get_if<editor::DiffLineRow>(&view.right_rows[*r])) {
        location.line = row->line;
    } else {
        return std::nullopt;
    }
    // Opening the file may move every document: nothing of the tab is read
    // after it.
    const std::filesystem::path path = *view.right.path;
    // When this opens the file it puts the active tab back, so the diff tab stays in front.
    const App::DocumentForPath found = app.document_for_path(path, open == FollowedOpening::OpenFile);
    if (!found.index || !found.editable || *found.index >= app.documents.documents.size()) return std::nullopt;
    const editor::DocumentText& text = app.documents.documents[*found.index].text();
    location.document = *found.index;
    location.line = std::min(location.line, text.len_lines() - 1);
    return location;
}

std::optional<DiffRightOffset> App::diff_right_offset_at(FollowedOpening open, float x, float y) {
    const std::optional<DiffRightLocation> at = diff_right_location(*this, open, x, y);
    if (!at) return std::nullopt;
    editor::Document& doc = documents.documents[at->document];
    const editor::DocumentText& text = doc.text();
    // The column is ignored here; otherwise a press below the last row would land inside the last
    // line, under x.
    if (at->past_end) return DiffRightOffset{at->document, text.len_chars()};
    // The followed document's own tab width counts here, while the left text uses the diff tab's.
    const uint64_t tab_width = std::max<uint64_t>(document_tab_width(doc), 1);
    const auto table_layout = doc.build_table_layout(tab_width);
    const uint64_t index = doc.line_char_at_column(table_layout.get(), at->line, at->column, tab_width);
    return DiffRightOffset{at->document,
                           text.line_to_char(at->line) + std::min(index, text.line_len_chars(at->line))};
}

// Char gives an empty range at the offset, so a plain press places a caret. An offset past the end
// is pulled back to it first.
std::pair<uint64_t, uint64_t> selection_unit_range(const editor::DocumentText& text, SelectionUnit unit,
                                                   uint64_t offset) {
    const uint64_t o = std::min(offset, text.len_chars());
    switch (unit) {
    case SelectionUnit::Char:
        break;
    case SelectionUnit::Word:
        return editor::word_range_at(text, o);
    case SelectionUnit::Line:
        return text.line_char_range(text.char_to_line(o));
    }
    return {o, o};
}

// Gives anchor and head, not a sorted pair, and keeps the anchor unit selected in both directions.
// With the anchor 10 to 15, the unit 20 to 24 gives {10, 24}, and 3 to 6 gives {15, 3}.
std::pair<uint64_t, uint64_t> extend_from_anchor(uint64_t anchor_start, uint64_t anchor_end, uint64_t s,
                                                 uint64_t e) {
    if (s < anchor_start) return {anchor_end, s};
    // A unit inside the anchor does not shrink it: 11 to 12 within 10 to 15 still gives {10, 15}.
    return {anchor_start, std::max(e, anchor_end)};
}

} // namespace zand::app
