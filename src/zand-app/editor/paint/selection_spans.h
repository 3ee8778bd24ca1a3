#pragma once
// What lies under the text of the editor area: the band behind each caret's
// row, and the selections, measured line by line (or visual row by row on a
// soft-wrapped document) and painted as one rounded shape per selection.
//
// The span visitors take a line the way DocumentText::visit_lines hands it
// on: its index, its first char offset and its text without the break.

#include "zand-app/editor/paint/line_view.h"
#include "zand-editor/visual_row_map.h"
#include "zand-render/canvas.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zand::app {

// A selection's piece on one line (documents without soft wrap). x values
// mean nothing when has_span is false.
struct SelectionSpan {
    uint64_t line = 0;
    bool has_span = false;
    float x0 = 0;
    float x1 = 0;
    bool operator==(const SelectionSpan&) const = default;
};

// A selection's piece on one visual row (soft-wrapped documents).
struct RowSelectionSpan {
    float y = 0;
    bool has_span = false;
    float x0 = 0;
    float x1 = 0;
    bool operator==(const RowSelectionSpan&) const = default;
};

// One selection walked over the lines before `end_line`; [lo, hi) are its
// chars. Its char buffer is reused from line to line.
struct SelectionWalk {
    const EditorLineView* view = nullptr;
    uint64_t lo = 0;
    uint64_t hi = 0;
    uint64_t end_line = 0;
    std::vector<char32_t> chars;
};

// True (stop) at or past the walk's end line; otherwise appends the line's
// span and returns false.
bool visit_line_selection(SelectionWalk& walk, std::vector<SelectionSpan>& spans, uint64_t line,
                          uint64_t line_start, std::string_view text);
// The same for a soft-wrapped line: one span per visual row, whether the
// selection reaches it or not, at the rows' y from line_top_y.
bool visit_row_selection(SelectionWalk& walk, std::vector<RowSelectionSpan>& spans, uint64_t line,
                         uint64_t line_start, std::string_view text);

// The y of a line's first visual row as the line painter places it.
float line_top_y(const EditorLineView& view, uint64_t line);

// One rectangle of a selection's shape.
struct SelectionRect {
    render::Rect rect;
    render::CornerRadii radii;
};

// Rectangles of one selection, one row high each, square where a
// neighbouring row's span continues the edge and rounded by 4 elsewhere, so
// the rows join into one outline with rounded convex corners. Line spans
// outside `visible` only serve as neighbours.
void line_selection_rects(std::span<const SelectionSpan> spans, std::span<const editor::LineRun> visible,
                          const EditorLineView& view, std::vector<SelectionRect>& out);
void row_selection_rects(std::span<const RowSelectionSpan> spans, float row_height,
                         std::vector<SelectionRect>& out);
// In colour 32 while the editor has keyboard focus, else 33.
void draw_selection_rects(render::Canvas& canvas, const App& app, std::span<const SelectionRect> rects,
                          const render::Rect& clip, bool focused);

// Every selection painted under the text, clipped to the text area: the
// primary one and, while the selection set is current, the others that reach
// the visible lines; empty ones are skipped. Without soft wrap the line above
// the first visible row and the line after the last visible one are measured
// as neighbours of the shape but not painted.
void draw_selections(render::Canvas& canvas, const EditorLineView& view,
                     std::span<const editor::LineRun> visible, bool focused);

// The caret rows that get a current-line band: the primary caret when its
// selection is empty and, while the selection set is current, every empty
// selection of it, one band per (line, wrap row), on visible lines only.
std::vector<editor::LineRow> current_line_rows(const editor::Document& document,
                                               std::span<const editor::LineRun> visible);
// The band behind visual row `wrap_row` of `line`: across the pane inset by
// 6 px each side, one row high, radius 6, colour 31. Nothing for a line
// outside `visible`.
void draw_current_line_highlight(render::Canvas& canvas, const EditorLineView& view,
                                 std::span<const editor::LineRun> visible, const render::Rect& pane,
                                 uint64_t line, uint64_t wrap_row);
// The bands of every row current_line_rows names.
void draw_current_line_highlights(render::Canvas& canvas, const EditorLineView& view,
                                  std::span<const editor::LineRun> visible, const render::Rect& pane);

} // namespace zand::app
