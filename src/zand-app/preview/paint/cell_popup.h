#pragma once
// The popup beside a table cell whose text does not fit on one line: the
// whole text wrapped to the popup's width, scrollable with the wheel. It
// leaves its rectangle and largest scroll in the window's grid layout, and
// keeps its wrapped lines for the next frame while the cell, width and size
// stay.
//
// Threads: the main thread.

#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zand::app {

struct App;

inline constexpr float CELL_POPUP_MIN_WIDTH = 280;
inline constexpr float CELL_POPUP_MAX_WIDTH = 480;

// The area the popup must stay in (the table's cell area) and the cell it
// belongs to.
struct CellPopupPlacement {
    render::Rect area;
    render::Rect cell;
};

// Which cell the text is of. The workbook is held so that a cache can tell
// it from a later one at the same address.
struct CellPopupIdentity {
    uint64_t document = 0;
    std::shared_ptr<const void> workbook;
    uint64_t sheet = 0;
    uint64_t row = 0;
    uint64_t column = 0;
};

// Paints the popup and returns its number of wrapped lines (0 when there is
// no room for it).
size_t draw_cell_popup(App& app, render::Canvas& canvas, const CellPopupPlacement& placement,
                       const CellPopupIdentity& cell, std::string_view text, float requested_scroll);

// Greedy char-by-char wrapping to `limit` at `size` in the interface font:
// pieces at line feeds, breaks after the last space that fits, closing
// marks kept at the end of a line even past the limit.
std::vector<std::string> wrap_cell_text(render::FontSet& fonts, std::string_view text, float size,
                                        float limit);

} // namespace zand::app
