#pragma once
// The search view's result rows, painted one at a time by the search view
// (draw_search_view, sidebar/paint/sidebar.h). Main thread only.

#include "zand-app/workspace/state/search_panel.h"
#include "zand-render/canvas.h"

#include <cstddef>
#include <optional>

namespace zand::app {

struct App;

// What every row of one frame shares.
struct SearchRowContext {
    // The row the selection stands for.
    std::optional<SearchRow> selected;
    render::Rect clip;
    // The advance of "0" in the small font, and the line-number column's
    // width (the largest line number's digits times it).
    float digit_width = 0;
    float column_width = 0;
    bool list_focused = false;
    bool replace_shown = false;
    // Match rows show what replacing writes.
    bool preview = false;
    // The group folding or unfolding and how far it is open, 0 to 1.
    std::optional<size_t> animated_file;
    float openness = 1;
};

// One row: `live` rows answer hover, rows of a fold animation do not.
void draw_search_result_row(App& app, render::Canvas& canvas, const SearchRowContext& context, bool live,
                            size_t index, const SearchRow& row, const render::Rect& rect);

} // namespace zand::app
