#pragma once
// What lies inside one row of the terminal grid: the cells in the program's
// colours (raised to a minimum contrast), the status at the end of a finished
// command's row, the cursor and the input method's preedit text. The panel
// painter decides which rows go where and builds each row's highlights.

#include "zand-app/terminal/state/terminal_tab.h"
#include "zand-pty/wire_types.h"
#include "zand-render/canvas.h"
#include "zand-render/geometry.h"
#include "zand-render/theme.h"

#include <cstdint>
#include <span>

namespace zand::app {

struct App;

// Built once per frame by the panel painter.
struct GridStyle {
    const render::Theme* theme = nullptr;
    float minimum_contrast = 3.0f; // 1 or less: no adjustment
    bool reverse_video = false;
    bool bold_is_bright = false;
};

// A coloured column span over a row: [start, end) display columns.
struct GridHighlight {
    uint64_t start = 0, end = 0;
    render::Color color;
};

// The colours one style run paints with.
struct SegmentColors {
    render::Color foreground;
    render::Color background;
    bool paint_background = false;
};
render::Color resolve_wire_color(const GridStyle& style, const pty::WireColor& color, bool foreground);
// Palette, reverse video, bold-is-bright, inverse, faint, hidden and the
// contrast search, in that order.
SegmentColors resolve_segment_colors(const GridStyle& style, const pty::StyleRun& run);
// WCAG contrast ratio of two opaque colours.
float contrast_ratio(const render::Color& a, const render::Color& b);

// One row at `row` (x, y, width, height) with its baseline, clipped. The
// row's segments live in a buffer reused from row to row: once warm, painting
// allocates nothing.
void terminal_grid_view(const App& app, render::Canvas& canvas, const GridStyle& style, const TerminalRow& row,
                        const render::Rect& rect, std::span<const GridHighlight> highlights, float baseline,
                        const render::Rect& clip);
// A finished command's exit status and duration at the end of its row.
void draw_command_block_status(const App& app, render::Canvas& canvas, const CommandBlock& block,
                               std::string_view row_text, const render::Rect& row, const render::Rect& clip);
void draw_terminal_cursor(const App& app, render::Canvas& canvas, const TerminalTab& tab, const render::Rect& cell,
                          bool focused, const render::Rect& clip);
void draw_terminal_preedit(const App& app, render::Canvas& canvas, const render::Rect& clip, float x, float row_top,
                           float baseline);

} // namespace zand::app
