#pragma once
// How a tab's absolute lines map to the display lines the grid shows (folded
// command output shows as one marker line), where the viewport is and how far
// it scrolls, which history rows to fetch and which to drop, and the command
// row pinned at the top of the grid. Pure computations on one tab, plus the
// few that change its scroll, folds, blocks, pinned row or history rows.
//
// H = history_start, T = screen_top, R = rows; the tab's lines run from H up
// to T + R. V = grid_rows, or R when that is 0.

#include "zand-app/terminal/state/terminal_tab.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zand::app {

struct TerminalFold {
    uint64_t first = 0, end = 0; // [first, end) absolute lines
    size_t block = 0;            // index into the tab's blocks
    bool operator==(const TerminalFold&) const = default;
};
struct DisplayMetrics {
    std::vector<TerminalFold> folds;
    uint64_t history_start = 0;
    uint64_t total = 0;  // display lines
    uint64_t extent = 0; // E, the scroll extent
};
// A display line: an absolute line, a fold marker, or past the end.
struct DisplayLine {
    enum class Kind : uint8_t { Line, FoldMarker, PastEnd };
    Kind kind = Kind::PastEnd;
    uint64_t line = 0;      // Line: the absolute line; FoldMarker: the fold's first line
    size_t block = 0;       // FoldMarker: the block index
    uint64_t remaining = 0; // FoldMarker: the fold's lines after the marker
    bool operator==(const DisplayLine&) const = default;
};
using LineRange = std::pair<uint64_t, uint64_t>; // [first, end)

uint64_t viewport_height(const TerminalTab& tab);
// The row held for an absolute line: a fetched history row below T, a screen
// row from T on; none when not held.
const TerminalRow* terminal_row_at(const TerminalTab& tab, uint64_t line);
// T + the screen rows up to the last one with text other than spaces, raised
// to the cursor row + 1 when the cursor's column is not 0.
uint64_t content_end_line(const TerminalTab& tab);

std::vector<TerminalFold> folded_ranges(const TerminalTab& tab);
DisplayMetrics display_metrics(const TerminalTab& tab);
// The display index of line L (at least H); a line inside a fold has the
// fold's first line's index.
uint64_t display_index_of(const DisplayMetrics& metrics, uint64_t line);
DisplayLine display_line_at(const TerminalTab& tab, const DisplayMetrics& metrics, uint64_t index);
uint64_t viewport_top_index(const TerminalTab& tab);
uint64_t viewport_top_line(const TerminalTab& tab);
// The index of the command block the line lies in.
std::optional<size_t> block_at_line(const TerminalTab& tab, uint64_t line);
// The same with `content_end_line` computed once by a caller that asks for
// many lines.
std::optional<size_t> block_at_line(const TerminalTab& tab, uint64_t line, uint64_t content_end);
// Keeps scroll_back within 0..max(E − V, 0), and 0 on the alternate screen.
void clamp_scroll_back(TerminalTab& tab);
void scroll_line_to(TerminalTab& tab, uint64_t line, uint64_t margin);
void reveal_terminal_line(TerminalTab& tab, uint64_t line);
void set_block_folded(TerminalTab& tab, uint32_t block_id, bool folded);
void apply_command_blocks(TerminalTab& tab, std::vector<CommandBlock> blocks);
// The block whose command row is pinned at the top, if it shows.
std::optional<size_t> sticky_block(const TerminalTab& tab);
void refresh_sticky_row(TerminalTab& tab, bool force);
std::vector<LineRange> needed_history_lines(const TerminalTab& tab, uint64_t pages);
void prune_history_rows(TerminalTab& tab);
// Selects block k's output (unfolding it); false when it has none.
bool command_block_output_range(TerminalTab& tab, size_t block);

} // namespace zand::app
