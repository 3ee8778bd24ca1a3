#pragma once
// The table pane: one sheet of a CSV, TSV or workbook document as a grid
// with column letters, row numbers, merged cells, a cell selection with an
// active cell, the popup of a long cell and, for several sheets or a sheet
// cut short, a bar of sheet tabs. Only visible rows and columns are
// painted. Every paint rewrites the window's grid layout
// (`TableCursorState::layout`), which the pointer and wheel handling read.
//
// Threads: the main thread.

#include "zand-render/canvas.h"
#include "zand-render/font_set.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zand::app {

struct App;

inline constexpr float TABLE_TAB_BAR_HEIGHT = 36;
inline constexpr float TABLE_MIN_COLUMN_WIDTH = 64;
inline constexpr float TABLE_MAX_COLUMN_WIDTH = 320;
inline constexpr float TABLE_CELL_PADDING = 8;
// Rows measured for the column widths.
inline constexpr uint64_t TABLE_MEASURED_ROWS = 200;

void paint_table_preview(App& app, render::Canvas& canvas, size_t tab, const render::Rect& pane);

// One cell's text on one line: cut with "…", numbers right-aligned.
void draw_table_cell(App& app, render::Canvas& canvas, const render::Rect& cell, std::string_view text,
                     const render::Rect& clip);

// The part of a text that fits on its first line within `width`: cut when
// a grapheme went past the width, more when a line feed ends the line and
// something follows it.
struct CellFirstLine {
    std::string_view prefix;
    bool cut = false;
    bool more = false;
};
CellFirstLine cell_first_line(render::FontSet& fonts, std::string_view text, float size, float width);

void draw_table_header_cell(App& app, render::Canvas& canvas, const render::Rect& cell,
                            const render::Rect& clip, std::string_view text, bool selected, bool centred);

// A column's letters: A to Z, then AA, AB and so on (bijective base 26).
std::string table_column_label(uint64_t column);

// A cell's first line reads as a number: trimmed, one trailing "%" and
// every "," dropped, the rest a finite decimal floating-point number.
bool table_cell_is_number(std::string_view line);

} // namespace zand::app
