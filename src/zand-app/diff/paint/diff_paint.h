#pragma once
// The parts of a diff tab's frame: what `draw_diff_tab` works out once and
// hands to the painters of the rows, the connectors, the controls and the
// header, and those painters. Main thread only.

#include "zand-app/diff/diff_tabs.h"
#include "zand-app/kit/pointer_target.h"
#include "zand-app/diff/paint/diff_paint_scratch.h"
#include "zand-app/diff/paint/diff_rows.h"
#include "zand-app/kit/theme_slot.h"
#include "zand-editor/diff_view.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/canvas.h"
#include "zand-render/theme.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zand::editor {
class Document;
}

namespace zand::app {

struct App;

// The four shades of a ramp.
using DiffRamp = std::array<render::Color, 4>;

// Added when the hunk has no old lines, deleted when it has no new ones,
// modified otherwise.
ThemeSlot diff_ramp_first(const core::DiffHunk& hunk);
DiffRamp diff_ramp(const render::Theme& theme, ThemeSlot first);

// One connector band across the middle strip from the left rows
// [left_top, left_bottom) to the right rows [right_top, right_bottom):
// 0.5 px slices eased by smoothstep, filled in shade 0 and edged in shade 2.
void draw_diff_connector(render::Canvas& canvas, const DiffRamp& ramp, const render::Rect& clip, float x,
                         float width, float left_top, float left_bottom, float right_top, float right_bottom);

// The followed document's part of the frame (the right side only).
struct DiffFollowed {
    const editor::Document* doc = nullptr;
    // Its find results are the find bar's, shown now.
    bool find_here = false;
    std::span<const editor::FindMatch> matches;
    std::optional<editor::FindMatch> current_match;
    uint64_t primary_line = 0;
    uint64_t primary_column = 0;
    // Carets and selections are painted: the right side has the keys.
    bool focused = false;
    // Carets are painted: focused, and the editor has the window's focus.
    bool carets_shown = false;
};

struct DiffFrame {
    App& app;
    render::Canvas& canvas;
    // Only the sides' lexer-state caches change while painting.
    editor::DiffView& view;
    const render::Theme& theme;
    DiffPaintScratch& scratch;
    std::vector<DiffTarget>& targets;
    uint64_t document_id = 0;
    DiffColumns columns{};
    DiffSideRows left{};
    DiffSideRows right{};
    // The shared scroll in visual rows and the horizontal scroll in px.
    float scroll = 0;
    float scroll_x = 0;
    float row_height = 0;
    float advance = 0;
    float ascent = 0;
    float descent = 0;
    uint64_t tab_width = 4;
    PointerTarget hover{};
    std::optional<DiffSelectionSpan> left_selection{};
    DiffFollowed followed{};

    const DiffSideRows& rows(editor::DiffSide side) const {
        return side == editor::DiffSide::Left ? left : right;
    }
    float body_bottom() const { return columns.body.y + columns.body.height; }
    render::Color color(ThemeSlot index) const { return theme.color(index); }
    // Theme colour `index` with its alpha multiplied by `alpha`.
    render::Color color(ThemeSlot index, float alpha) const;
    bool hovered(DiffTabActionKind kind, uint64_t index) const;
    // Records a control a primary press on `rect` runs.
    void record(const render::Rect& rect, DiffTabActionKind kind, uint64_t index);
};

// The rows of one side: folds and lines with their highlights, text and
// carets.
void draw_diff_side(DiffFrame& frame, editor::DiffSide side);
// The primary caret on the row after the last right row, when its line
// lies past every row.
void draw_diff_caret_past_end(DiffFrame& frame);
void draw_diff_connectors(DiffFrame& frame);
// The flash of the last revert, when it was made in this tab.
void draw_diff_revert_flash(DiffFrame& frame);
void draw_diff_check_boxes(DiffFrame& frame);
void draw_diff_revert_buttons(DiffFrame& frame);
void draw_diff_header(DiffFrame& frame);

// The header's position k: the current change while the scroll is where
// the navigation left it, else the change at or above three rows below the
// top, at least 1.
uint64_t diff_header_position(const editor::DiffView& view, float scroll);

} // namespace zand::app
