// draw_diff_tab: one frame of a side-by-side comparison, in painting order.
// The view is taken out of its tab for the frame so that the painter may
// read the followed document of the same list meanwhile.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/diff/diff_tabs.h"
#include "zand-app/diff/paint/diff_paint.h"
#include "zand-app/editor/state/editor_pane.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/editor/paint/editor_area_kind.h"
#include "zand-app/editor/paint/paint_caches.h"
#include "zand-app/git/paint/paint_basics.h"
#include "zand-app/kit/controls.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-app/settings/state/layout.h"
#include "zand-config/app_state.h"
#include "zand-editor/document_list.h"
#include "zand-i18n/cached_message.h"
#include "zand-render/font_set.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zand::app {

namespace {

using editor::DiffSide;
using render::Rect;

// draw_diff_tab gathers what a frame needs into one DiffFrame and runs the painters in a fixed
// order, later ones over earlier ones. Meanwhile the tab's state is held by a local pointer and
// reached through the frame; it has to be put back at the end. Press targets are emptied before
// painting and filled again by the painters as they record controls. The helpers before it reduce
// the followed document's selections and carets to the visible lines and paint dividers, labels,
// markers and the scrollbar.
constexpr float DIVIDER_ALPHA = 0.7f;
// The empty-file label sits in the middle of the side's third row.
constexpr float EMPTY_LABEL_ROWS = 2.5f;
constexpr float EMPTY_LABEL_MIN_INSET = 10;
// Change markers: 3 px wide, 11 px from the area's right edge, inside 6 px
// of the track's ends, at least 4 px long.
constexpr float MARKER_FROM_RIGHT = 11;
constexpr float MARKER_WIDTH = 3;
constexpr float MARKER_END_INSET = 6;
constexpr float MARKER_MIN_LENGTH = 4;
// Past the content, the scrollbar leaves this share of the body to scroll.
constexpr float SCROLL_OVERHANG = 0.4f;

// A row's line for the followed range: a fold counts by its hidden lines.
uint64_t first_line_of(const editor::DiffRow& row) {
    // A fold from 10 to 30 gives 10 here and 30 in end_line_of, so a caret on a line hidden in a
    // fold at the edge of the view is still collected.
    if (const auto* line = std::get_if<editor::DiffLineRow>(&row)) return line->line;
    return std::get<editor::DiffFoldRow>(row).start;
}
// One past the row's last line, so that together with first_line_of it forms a half-open range.
uint64_t end_line_of(const editor::DiffRow& row) {
    if (const auto* line = std::get_if<editor::DiffLineRow>(&row)) return line->line + 1;
    return std::get<editor::DiffFoldRow>(row).end;
}

// A char range of a text (a rope or a document's) as (line, column) ends.
template <class Text> DiffSelectionSpan span_of(const Text& text, uint64_t start, uint64_t end) {
    const uint64_t len = text.len_chars();
    start = std::min(start, len);
    end = std::min(end, len);
    DiffSelectionSpan span;
    span.start_line = text.char_to_line(start);
    span.start_column = start - text.line_to_char(span.start_line);
    span.end_line = text.char_to_line(end);
    span.end_column = end - text.line_to_char(span.end_line);
    return span;
}

// The first match in the list wins, and null means that no such document is open. The pointer
// leads into the document list and holds only as long as that list is not changed.
const editor::Document* followed_document(const App& app, const std::filesystem::path& path) {
    for (const editor::Document& doc : app.documents.documents)
        if (!doc.diff_tab && !doc.log_tab && doc.path && config::paths_equal(*doc.path, path)) return &doc;
    return nullptr;
}

// The followed document's selections that reach the visible right lines
// [first_line, end_line), and its carets on them.
void collect_followed(DiffFrame& frame, const editor::Document& doc, uint64_t first_line, uint64_t end_line) {
    App& app = frame.app;
    DiffFollowed& followed = frame.followed;
    followed.doc = &doc;
    // Taken from the view, not from the window's focus: selections stay painted while the right
    // side has the keys, and the carets also need the editor to have the window's focus.
    followed.focused = frame.view.right_focused;
    followed.carets_shown = followed.focused && app.focus == Focus::Editor;
    const editor::DocumentText& text = doc.text();
    const uint64_t len = text.len_chars();
    // The head is clamped to the text's length before its line is looked up. The primary position
    // is worked out even when no line is visible.
    const uint64_t head = std::min<uint64_t>(doc.primary_head, len);
    followed.primary_line = text.char_to_line(head);
    followed.primary_column = head - text.line_to_char(followed.primary_line);

    const editor::SearchState& search = app.pane.find.search;
    // The matches are positions in the document that was scanned, so they are used only if that is
    // this one.
    if (app.find_bar_visible && !app.preview_takes_input() && search.scan_doc_id == doc.id) {
        followed.find_here = true;
        // A view of the search's own list, not a copy; the list must stay as it is until the frame
        // is painted.
        followed.matches = search.matches;
        if (search.current && *search.current < search.matches.size())
            followed.current_match = search.matches[*search.current];
    }

    DiffPaintScratch& scratch = frame.scratch;
    // Emptied ahead of the early return, as the scratch outlives the frame and would otherwise
    // show the previous frame's selections and carets. Clearing keeps the memory for reuse.
    scratch.spans.clear();
    scratch.carets.clear();
    if (first_line >= end_line) return;
    const uint64_t lines = text.len_lines();
    // A first line past the document is taken as its last line, and an end past the document as
    // the end of its text, so neither lookup goes out of range.
    const uint64_t from = text.line_to_char(std::min(first_line, lines - 1));
    const uint64_t to = end_line < lines ? text.line_to_char(end_line) : len;
    // Caret and span are judged apart: a selection can cover the visible lines while its caret
    // lies far outside them, and an empty one adds a caret but no span.
    auto add = [&](const core::Selection& s) {
        const uint64_t lo = std::min<uint64_t>(s.start(), len), hi = std::min<uint64_t>(s.end(), len);
        const uint64_t caret = std::min<uint64_t>(s.head, len);
        const uint64_t caret_line = text.char_to_line(caret);
        if (caret_line >= first_line && caret_line < end_line)
            scratch.carets.push_back({caret_line, caret - text.line_to_char(caret_line)});
        // A selection that only touches the visible range is kept, in line with the search below,
        // which also stops at s.end() < from.
        if (lo == hi || hi < from || lo > to) return;
        scratch.spans.push_back(span_of(text, lo, hi));
    };
    const core::Selection primary = doc.primary();
    std::span<const core::Selection> others;
    // The other selections are used only while the set is current for this primary and this
    // version of the text; otherwise the primary is painted alone.
    if (doc.selections.is_current(primary, doc.version())) others = doc.selections.others();
    // The set is ordered and its selections do not overlap: start at the
    // first that can reach the visible lines, stop at the first past them.
    auto it = std::ranges::partition_point(others, [&](const core::Selection& s) { return s.end() < from; });
    // The primary is not part of `others`, so it is merged in by its start, which keeps the spans
    // in order. With others at 10 and 50 and the primary at 30, it is added just before the one at
    // 50.
    bool primary_added = false;
    for (; it != others.end() && it->start() <= to; ++it) {
        if (!primary_added && primary.start() <= it->start()) {
            add(primary);
            primary_added = true;
        }
        add(*it);
    }
    // Reached when the loop met no selection starting at or after the primary, which includes the
    // case of no others at all.
    if (!primary_added) add(primary);
    // The scratch promises carets sorted by line; the column decides between several on one line.
    std::ranges::sort(scratch.carets, [](const CursorPlace& a, const CursorPlace& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
}

// Vertical lines beside both text columns, down to the end of each side's
// rows.
void draw_dividers(DiffFrame& frame) {
    const Rect& body = frame.columns.body;
    const render::Color color = frame.color(ThemeSlot::Separator, DIVIDER_ALPHA);
    auto divider = [&](float x, const DiffSideRows& rows, size_t count) {
        // Ends after the side's last row or at the body's bottom, whichever is higher, so the
        // shorter side gets the shorter line.
        const float bottom = std::min(rows.y(count), frame.body_bottom());
        // The negated test skips an empty divider and also a bottom that is not a number.
        if (!(bottom > body.y)) return;
        frame.canvas.fill_rect_in_clip({x, body.y, 1, bottom - body.y}, color, {}, body);
    };
    // The left divider takes the first pixel after its text column, the right one the last pixel
    // before its own.
    divider(frame.columns.left_text.x + frame.columns.left_text.width, frame.left, frame.view.left_rows.size());
    divider(frame.columns.right_text.x - 1, frame.right, frame.view.right_rows.size());
}

void draw_empty_labels(DiffFrame& frame) {
    const float size = frame.app.fonts.ui_font_size_small;
    // The scroll plays no part here: with the body at 60 and rows of 20 px the label is centred on
    // 110.
    const float baseline =
        ui_text_baseline(frame.app, frame.columns.body.y + EMPTY_LABEL_ROWS * frame.row_height, size);
    for (DiffSide side : {DiffSide::Left, DiffSide::Right}) {
        const editor::TextSnapshot& snapshot = side == DiffSide::Left ? frame.view.left : frame.view.right;
        // A missing side gets no label; it is meant for a side that is there but has no text.
        if (snapshot.missing || snapshot.text.len_chars() > 0) continue;
        const Rect& column = side == DiffSide::Left ? frame.columns.left_text : frame.columns.right_text;
        const std::string_view label = ZAND_CACHED_MESSAGE("editor-diff-empty-file");
        const float width = frame.canvas.fonts.text_width(render::SLOT_INTERFACE, label, size);
        // Centred, but at least 10 px in: an 80 px label starts at 110 in a 300 px column, and at
        // 10, not 5, in a 90 px one.
        const float x = column.x + std::max((column.width - width) / 2, EMPTY_LABEL_MIN_INSET);
        frame.canvas.draw_text(render::SLOT_INTERFACE, false, false, label, size, x, baseline,
                               frame.color(ThemeSlot::TextDim), column);
    }
}

// The shared scrollbar over the body, and a marker per change in its
// track.
void draw_scrollbar_and_markers(DiffFrame& frame) {
    const Rect& area = frame.app.layout.editor_area;
    const Rect& body = frame.columns.body;
    // As wide as the editor area and as high as the body, so markers and scrollbar share one track
    // below the header.
    const Rect track{area.x, body.y, area.width, body.height};
    const editor::DiffView& view = frame.view;
    const float rows = float(view.visual_row_count());
    if (!view.has_empty_side()) {
        const float span = body.height - 2 * MARKER_END_INSET;
        const size_t anchors = view.anchors.size();
        for (size_t i = 0; i < view.hunks.size(); ++i) {
            // Anchors 2i and 2i + 1 are the start and end of hunk i, widened here to whole rows. A
            // hunk without anchors falls back to 0.
            const float s = 2 * i < anchors ? std::floor(view.anchors[2 * i].visual) : 0;
            const float e = 2 * i + 1 < anchors ? std::ceil(view.anchors[2 * i + 1].visual) : 0;
            float y = body.y + MARKER_END_INSET + s / rows * span;
            // With 100 rows on a 200 px span, a change over one row would be 2 px high and is
            // raised to 4.
            const float h = std::max((e - s) / rows * span, MARKER_MIN_LENGTH);
            // A change without any visual extent is a point, so its mark of minimum length is
            // centred there instead of hanging below.
            if (s >= e) y -= h / 2;
            // Markers use the last of the ramp's four shades.
            const render::Color& color = frame.color(diff_ramp_first(view.hunks[i]) + 3);
            frame.canvas.fill_rect_in_clip(
                {area.x + area.width - MARKER_FROM_RIGHT, std::round(y), MARKER_WIDTH, std::round(h)}, color, {},
                track);
        }
    }
    const float r = frame.row_height;
    const float content = rows * r;
    // Rows that fit report exactly the body's height and leave nothing to scroll. Longer ones get
    // the overhang: 1000 px of rows in a 500 px body count as 1200. A row height of 0 takes the
    // first case.
    const float height = !(r > 0) || content <= body.height ? body.height : content + SCROLL_OVERHANG * body.height;
    draw_scrollbar(frame.app, frame.canvas, uint8_t(ScrollbarId::EditorText), frame.document_id, track,
                   frame.scroll * r, height);
}

} // namespace

ThemeSlot diff_ramp_first(const core::DiffHunk& hunk) {
    // Tested first, so a hunk empty on both sides counts as added.
    if (hunk.old_start == hunk.old_end) return ThemeSlot::AddedFill;
    if (hunk.new_start == hunk.new_end) return ThemeSlot::DeletedFill;
    return ThemeSlot::ModifiedFill;
}

DiffRamp diff_ramp(const render::Theme& theme, ThemeSlot first) {
    // Relies on the four slots of a ramp standing next to each other in ThemeSlot in shade order;
    // a slot put between them would shift the colours.
    return {theme.color(first), theme.color(first + 1), theme.color(first + 2), theme.color(first + 3)};
}

render::Color DiffFrame::color(ThemeSlot index, float alpha) const {
    return at_alpha(theme.color(index), alpha);
}

bool DiffFrame::hovered(DiffTabActionKind kind, uint64_t index) const {
    // Matches on kind and index together, so a painter has to pass the same pair here and to
    // record.
    return PointerTarget::eq(hover, {PointerTargetKind::DiffControl, uint64_t(kind), index});
}

void DiffFrame::record(const render::Rect& rect, DiffTabActionKind kind, uint64_t index) {
    targets.push_back({rect, DiffTabAction{kind, index}});
}

void draw_diff_tab(App& app, render::Canvas& canvas, size_t tab) {
    std::vector<editor::Document>& documents = app.documents.documents;
    if (tab >= documents.size() || !documents[tab].diff_tab) return;
    // 1. The followed side catches up with its document first.
    app.refresh_worktree_diff(tab, false);
    // Tested again because the refresh is handed the whole app, and the lines below use the index
    // and the state without further checks.
    if (tab >= documents.size() || !documents[tab].diff_tab) return;
    // From here until the last line the tab has no diff state, and `view` refers into this
    // pointer's object. An early return in between would destroy the view and leave the tab
    // without it.
    std::unique_ptr<editor::DiffTabState> state = std::move(documents[tab].diff_tab);
    editor::DiffView& view = state->view;
    // A reference into the list, as is the followed document later, so no document may be added or
    // removed during the frame.
    const editor::Document& doc = documents[tab];
    if (!app.editor_paint) app.editor_paint = std::make_shared<EditorPaintCaches>();
    app.diff_targets.clear();

    // 2. Geometry and the rows of each side.
    DiffFrame frame{app, canvas, view, *app.theme, app.editor_paint->diff, app.diff_targets};
    frame.document_id = doc.id;
    frame.row_height = app.fonts.editor_line_height;
    frame.advance = app.editor_char_width;
    frame.ascent = app.editor_font_metrics.ascent;
    frame.descent = app.editor_font_metrics.descent;
    frame.tab_width = std::max<uint64_t>(app.document_tab_width(doc), 1);
    frame.scroll = diff_scroll_of(doc.scroll_y);
    frame.scroll_x = std::isfinite(doc.scroll_x) ? doc.scroll_x : 0;
    frame.hover = app.frame.hover_target;
    // The order counts here: the columns need the advance, and each side's rows need the columns'
    // body, the scroll and the row height.
    frame.columns = diff_view_columns(app.layout.editor_area, view, frame.advance);
    frame.left = diff_side_rows(view, DiffSide::Left, frame.columns.body, frame.scroll, frame.row_height);
    frame.right = diff_side_rows(view, DiffSide::Right, frame.columns.body, frame.scroll, frame.row_height);

    // 3. The left selection as one span.
    if (view.left_selection && view.left_selection->first < view.left_selection->second)
        frame.left_selection = span_of(view.left.text, view.left_selection->first, view.left_selection->second);

    // 4. The followed document's selections, carets and find results.
    if (view.right.path)
        if (const editor::Document* followed = followed_document(app, *view.right.path)) {
            // With no right row visible both stay 0, and collect_followed then sets the primary
            // position and the find results but gathers no selections or carets.
            uint64_t first_line = 0, end_line = 0;
            if (frame.right.begin < frame.right.end) {
                first_line = first_line_of(view.right_rows[frame.right.begin]);
                end_line = end_line_of(view.right_rows[frame.right.end - 1]);
            }
            collect_followed(frame, *followed, first_line, end_line);
        }

    // Painted before both sides, so that their rows and text come out on top of the flash.
    draw_diff_revert_flash(frame); // 5.
    draw_dividers(frame);          // 6.
    draw_diff_side(frame, DiffSide::Left); // 7.
    draw_diff_side(frame, DiffSide::Right);
    draw_diff_caret_past_end(frame); // 8.
    draw_empty_labels(frame);        // 9.
    draw_diff_connectors(frame);     // 10.
    draw_diff_check_boxes(frame);    // 11.
    draw_diff_revert_buttons(frame); // 12.
    draw_diff_header(frame);         // 13.
    // Last, so the markers and the scrollbar lie over the rows, the bands and the controls.
    draw_scrollbar_and_markers(frame); // 14.

    // 15. Back into its tab, over any view it was given meanwhile.
    documents[tab].diff_tab = std::move(state);
}

} // namespace zand::app
