// A terminal tab's lines as display lines (folds shown as one marker line),
// its viewport and scroll, the history rows it needs and the sticky row.

#include "zand-app/terminal/row_store.h"

#include <algorithm>
#include <limits>

namespace zand::app {

namespace {

constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();

// The helpers below clamp at 0 and U64_MAX instead of wrapping, so a viewport taller than the
// content gives a top index of 0, not a huge one.
uint64_t sub_sat(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}
uint64_t add_sat(uint64_t a, uint64_t b) {
    return a > U64_MAX - b ? U64_MAX : a + b;
}
uint64_t mul_sat(uint64_t a, uint64_t b) {
    // Dividing first tests for overflow without multiplying; the check on b keeps the division
    // from being by zero.
    return (b != 0 && a > U64_MAX / b) ? U64_MAX : a * b;
}

// T + R, the end of the tab's lines.
uint64_t lines_end(const TerminalTab& tab) {
    return add_sat(tab.screen_top, tab.rows.size());
}

bool has_non_space(const std::string& text) {
    return text.find_first_not_of(' ') != std::string::npos;
}

// The end of block k's lines: its output end once the content has reached
// it, else the content end line.
uint64_t block_end(const CommandBlock& block, uint64_t content_end) {
    if (block.output_end && content_end >= *block.output_end) return *block.output_end;
    return content_end;
}

std::optional<size_t> block_at_line_with(const TerminalTab& tab, uint64_t line, uint64_t content_end) {
    if (tab.blocks.empty() || tab.alternate_screen()) return std::nullopt;
    // The first block whose prompt line is past the line; the one before it.
    const auto after = std::upper_bound(tab.blocks.begin(), tab.blocks.end(), line,
                                        [](uint64_t l, const CommandBlock& b) { return l < b.prompt_line; });
    if (after == tab.blocks.begin()) return std::nullopt;
    const size_t k = size_t(after - tab.blocks.begin()) - 1;
    if (line < block_end(tab.blocks[k], content_end)) return k;
    return std::nullopt;
}

// scroll_back counts display lines up from the bottom of the extent. At 0 the view therefore
// follows new output, and while scrolled the top index moves as the extent grows, unless
// scroll_back is changed with it.
uint64_t top_index_with(const TerminalTab& tab, const DisplayMetrics& metrics) {
    return sub_sat(sub_sat(metrics.extent, viewport_height(tab)), tab.scroll_back);
}

uint64_t top_line_with(const TerminalTab& tab, const DisplayMetrics& metrics) {
    const DisplayLine top = display_line_at(tab, metrics, top_index_with(tab, metrics));
    switch (top.kind) {
    case DisplayLine::Kind::Line:
        return top.line;
    case DisplayLine::Kind::FoldMarker: {
        const CommandBlock& block = tab.blocks[top.block];
        // Output may begin in lines that history no longer holds, so the start is raised to
        // history_start.
        return std::max(block.output_start.value_or(top.line), tab.history_start);
    }
    case DisplayLine::Kind::PastEnd:
        break;
    }
    // With no display line at the top index, as in an empty tab, the screen's first line stands
    // in.
    return tab.screen_top;
}

std::optional<size_t> sticky_block_with(const TerminalTab& tab, const DisplayMetrics& metrics) {
    if (tab.alternate_screen()) return std::nullopt;
    const uint64_t top = top_index_with(tab, metrics);
    if (top >= metrics.total) return std::nullopt;
    const DisplayLine at = display_line_at(tab, metrics, top);
    size_t k = 0;
    uint64_t top_line = 0;
    if (at.kind == DisplayLine::Kind::FoldMarker) {
        k = at.block;
        const CommandBlock& block = tab.blocks[k];
        if (!block.output_start) return std::nullopt;
        top_line = std::max(*block.output_start, tab.history_start);
    } else if (at.kind == DisplayLine::Kind::Line) {
        const std::optional<size_t> found = block_at_line(tab, at.line);
        if (!found) return std::nullopt;
        k = *found;
        top_line = at.line;
    } else {
        return std::nullopt;
    }
    const CommandBlock& block = tab.blocks[k];
    if (block.output_start && top_line >= *block.output_start && block.command_line < top_line) return k;
    return std::nullopt;
}

// Fills the gap with the last id instead of shifting the rest, so folded_blocks has no lasting
// order and readers that need one sort a copy.
void unfold_id(TerminalTab& tab, uint32_t id) {
    const auto it = std::find(tab.folded_blocks.begin(), tab.folded_blocks.end(), id);
    if (it == tab.folded_blocks.end()) return;
    *it = tab.folded_blocks.back();
    tab.folded_blocks.pop_back();
}

} // namespace

// Text and runs are moved out, so the caller must not rely on them in the wire row afterwards.
TerminalRow terminal_row_from_wire(pty::WireRow&& row) {
    TerminalRow out;
    out.text = std::move(row.text);
    out.runs = std::move(row.runs);
    out.exit_code = row.exit_code;
    out.block_id = row.block_id;
    out.marks = row.marks;
    out.wrapped = row.wrapped;
    return out;
}

uint64_t viewport_height(const TerminalTab& tab) {
    return tab.grid_rows != 0 ? tab.grid_rows : uint64_t(tab.rows.size());
}

// The result points into the tab's own rows, so it must not be kept across a change to them.
const TerminalRow* terminal_row_at(const TerminalTab& tab, uint64_t line) {
    if (line < tab.screen_top) {
        const auto it = tab.history_rows.find(line);
        return it == tab.history_rows.end() ? nullptr : &it->second;
    }
    const uint64_t index = line - tab.screen_top;
    return index < tab.rows.size() ? &tab.rows[size_t(index)] : nullptr;
}

uint64_t content_end_line(const TerminalTab& tab) {
    uint64_t n = 0;
    for (size_t i = tab.rows.size(); i > 0; --i) {
        if (has_non_space(tab.rows[i - 1].text)) {
            n = i;
            break;
        }
    }
    // A cursor past column 0 makes its row count even when it holds just spaces. With T = 100,
    // text down to row 4 and the cursor on row 6, column 2, the result is 107; at column 0 it is
    // 105.
    if (tab.cursor.column != 0) n = std::max<uint64_t>(n, uint64_t(tab.cursor.row) + 1);
    return add_sat(tab.screen_top, n);
}

std::vector<TerminalFold> folded_ranges(const TerminalTab& tab) {
    std::vector<TerminalFold> folds;
    if (tab.alternate_screen() || tab.folded_blocks.empty()) return folds;
    std::vector<uint32_t> ids = tab.folded_blocks;
    std::sort(ids.begin(), ids.end());
    const uint64_t end_of_lines = lines_end(tab);
    for (size_t k = 0; k < tab.blocks.size(); ++k) {
        const CommandBlock& block = tab.blocks[k];
        // A block whose output has no end yet is not folded, even when its id is in folded_blocks.
        if (!block.output_start || !block.output_end) continue;
        if (!std::binary_search(ids.begin(), ids.end(), block.block_id)) continue;
        // The fold is cut to the lines the tab has. What remains must hold at least one line,
        // because the length minus one computed from a fold would wrap on an empty one.
        const uint64_t first = std::max(*block.output_start, tab.history_start);
        const uint64_t end = std::min(*block.output_end, end_of_lines);
        if (first < end) folds.push_back({first, end, k});
    }
    return folds;
}

uint64_t display_index_of(const DisplayMetrics& metrics, uint64_t line) {
    uint64_t index = sub_sat(line, metrics.history_start);
    for (const TerminalFold& fold : metrics.folds) {
        if (fold.end <= line) {
            index = sub_sat(index, fold.end - fold.first - 1);
        } else {
            // A line after a fold's first line shows as the fold's marker.
            if (fold.first < line) index = sub_sat(index, line - fold.first);
            break;
        }
    }
    return index;
}

DisplayMetrics display_metrics(const TerminalTab& tab) {
    DisplayMetrics m;
    m.folds = folded_ranges(tab);
    m.history_start = tab.history_start;
    uint64_t hidden = 0;
    for (const TerminalFold& fold : m.folds)
        hidden = add_sat(hidden, fold.end - fold.first - 1);
    m.total = sub_sat(sub_sat(lines_end(tab), tab.history_start), hidden);
    m.extent = m.total;

    const uint64_t rows = tab.rows.size();
    if (tab.grid_rows == 0 || rows == 0 || tab.grid_rows == rows) return m;
    // The grid and the screen disagree while a resize is under way.
    const uint64_t v = tab.grid_rows;
    const uint64_t t = tab.screen_top, h = tab.history_start;
    if (tab.alternate_screen()) {
        // The extent ends one grid height below the screen's first line, so with scroll_back 0 the
        // view starts exactly at that line.
        m.extent = add_sat(display_index_of(m, std::max(t, h)), v);
        return m;
    }
    uint64_t used = 0;
    for (size_t i = tab.rows.size(); i > 0; --i) {
        // Unlike in content_end_line, a row of spaces or a wrapped row counts as used here.
        if (!tab.rows[i - 1].text.empty() || tab.rows[i - 1].wrapped) {
            used = i;
            break;
        }
    }
    used = std::max<uint64_t>(used, uint64_t(tab.cursor.row) + 1);
    const uint64_t last = sub_sat(add_sat(t, std::min(rows, used)), 1);
    m.extent = std::min(add_sat(display_index_of(m, std::max(add_sat(t, tab.cursor.row), h)), v),
                        add_sat(display_index_of(m, std::max(last, h)), 1));
    return m;
}

// The inverse of display_index_of: the line starts as if nothing were folded and moves down past
// the hidden lines of each fold before it. With H = 0 and a fold [10, 20), index 16 becomes 16 + 9
// = 25, and index 10 is the marker.
DisplayLine display_line_at(const TerminalTab& tab, const DisplayMetrics& metrics, uint64_t index) {
    (void)tab;
    DisplayLine out;
    if (index >= metrics.total) return out;
    uint64_t line = add_sat(metrics.history_start, index);
    for (const TerminalFold& fold : metrics.folds) {
        if (fold.first == line) {
            out.kind = DisplayLine::Kind::FoldMarker;
            out.line = line;
            out.block = fold.block;
            out.remaining = fold.end - fold.first - 1;
            return out;
        }
        if (fold.first > line) break;
        // Later folds are compared with the moved line, so two adjoining folds give two markers in
        // a row.
        line = add_sat(line, fold.end - fold.first - 1);
    }
    out.kind = DisplayLine::Kind::Line;
    out.line = line;
    return out;
}

uint64_t viewport_top_index(const TerminalTab& tab) {
    return top_index_with(tab, display_metrics(tab));
}

uint64_t viewport_top_line(const TerminalTab& tab) {
    return top_line_with(tab, display_metrics(tab));
}

std::optional<size_t> block_at_line(const TerminalTab& tab, uint64_t line) {
    if (tab.blocks.empty() || tab.alternate_screen()) return std::nullopt;
    return block_at_line_with(tab, line, content_end_line(tab));
}

std::optional<size_t> block_at_line(const TerminalTab& tab, uint64_t line, uint64_t content_end) {
    return block_at_line_with(tab, line, content_end);
}

void clamp_scroll_back(TerminalTab& tab) {
    if (tab.alternate_screen()) {
        tab.scroll_back = 0;
        return;
    }
    const DisplayMetrics m = display_metrics(tab);
    tab.scroll_back = std::min(tab.scroll_back, sub_sat(m.extent, viewport_height(tab)));
}

void scroll_line_to(TerminalTab& tab, uint64_t line, uint64_t margin) {
    const DisplayMetrics m = display_metrics(tab);
    const uint64_t v = viewport_height(tab);
    const uint64_t d = display_index_of(m, std::max(line, tab.history_start));
    // Capping the margin at V − 1 keeps the line inside the view. With E = 100, V = 30, d = 50 and
    // a margin of 10, the top is 40 and scroll_back becomes 70 − 40 = 30.
    const uint64_t top = sub_sat(d, std::min(sub_sat(v, 1), margin));
    const uint64_t max_back = sub_sat(m.extent, v);
    tab.scroll_back = tab.alternate_screen() ? 0 : std::min(sub_sat(max_back, top), max_back);
}

void reveal_terminal_line(TerminalTab& tab, uint64_t line) {
    // Unfold what hides the line (ids first: unfolding changes the folds).
    std::vector<uint32_t> hiding;
    for (const TerminalFold& fold : folded_ranges(tab))
        if (fold.first <= line && line < fold.end) hiding.push_back(tab.blocks[fold.block].block_id);
    for (uint32_t id : hiding)
        set_block_folded(tab, id, false);

    const DisplayMetrics m = display_metrics(tab);
    const uint64_t v = viewport_height(tab);
    const uint64_t top = top_index_with(tab, m);
    // The pinned command row covers the first row of the view, so a line there counts as hidden.
    const uint64_t first = sticky_block_with(tab, m) ? add_sat(top, 1) : top;
    const uint64_t d = display_index_of(m, std::max(line, tab.history_start));
    // A line already in view leaves the scroll alone; otherwise it lands about a third of the way
    // down.
    if (d < first || d >= add_sat(top, v)) scroll_line_to(tab, line, v / 3);
}

// A scrolled view keeps its top line across the change, which shifts the display indexes. That
// line must be read before folded_blocks changes, since it depends on the old folds.
void set_block_folded(TerminalTab& tab, uint32_t block_id, bool folded) {
    const bool scrolled = tab.scroll_back > 0;
    uint64_t keep_line = 0;
    if (scrolled) {
        keep_line = viewport_top_line(tab);
        if (folded) {
            const auto it = std::find_if(tab.blocks.begin(), tab.blocks.end(),
                                         [&](const CommandBlock& b) { return b.block_id == block_id; });
            // Folding a block that the top of the view lies in would hide that line, so the view
            // goes to the block's prompt instead.
            if (it != tab.blocks.end() && it->prompt_line < keep_line &&
                block_end(*it, content_end_line(tab)) > keep_line)
                keep_line = it->prompt_line;
        }
    }
    const auto at = std::find(tab.folded_blocks.begin(), tab.folded_blocks.end(), block_id);
    if (folded) {
        if (at != tab.folded_blocks.end()) return;
        tab.folded_blocks.push_back(block_id);
    } else {
        if (at == tab.folded_blocks.end()) return;
        unfold_id(tab, block_id);
    }
    if (scrolled) scroll_line_to(tab, keep_line, 0);
    clamp_scroll_back(tab);
}

// Folds are held by block id, not index, so they outlast the swap of the list; ids without a block
// are dropped. The top line is read first, while the old blocks and folds still apply.
void apply_command_blocks(TerminalTab& tab, std::vector<CommandBlock> blocks) {
    const bool scrolled = tab.scroll_back > 0;
    const uint64_t keep_line = scrolled ? viewport_top_line(tab) : 0;
    std::vector<uint32_t> ids;
    ids.reserve(blocks.size());
    for (const CommandBlock& block : blocks)
        ids.push_back(block.block_id);
    std::sort(ids.begin(), ids.end());
    std::erase_if(tab.folded_blocks,
                  [&](uint32_t id) { return !std::binary_search(ids.begin(), ids.end(), id); });
    tab.blocks = std::move(blocks);
    if (scrolled) scroll_line_to(tab, keep_line, 0);
    clamp_scroll_back(tab);
}

std::optional<size_t> sticky_block(const TerminalTab& tab) {
    return sticky_block_with(tab, display_metrics(tab));
}

void refresh_sticky_row(TerminalTab& tab, bool force) {
    const std::optional<size_t> k = sticky_block(tab);
    if (!k) return;
    const CommandBlock& block = tab.blocks[*k];
    // Without force, a row already held for this block is kept and not read again.
    if (!force && tab.sticky_row && tab.sticky_row->first == block.block_id) return;
    // The row is copied, so it stays usable after its history row is pruned. When the command row
    // is not held, sticky_row stays as it was.
    if (const TerminalRow* row = terminal_row_at(tab, block.command_line))
        tab.sticky_row = std::pair<uint32_t, TerminalRow>(block.block_id, *row);
}

// Collects the history lines shown in the view and in `pages` views above and below it, as sorted
// ranges that do not overlap. Lines hidden in folds are left out.
std::vector<LineRange> needed_history_lines(const TerminalTab& tab, uint64_t pages) {
    std::vector<LineRange> ranges;
    const DisplayMetrics m = display_metrics(tab);
    const std::vector<TerminalFold>& folds = m.folds;
    const uint64_t h = tab.history_start, t = tab.screen_top;
    const uint64_t v = viewport_height(tab);
    const uint64_t top = top_index_with(tab, m);
    const uint64_t margin = mul_sat(pages, v);
    const uint64_t from = sub_sat(top, margin);
    const uint64_t to = std::min(m.total, add_sat(add_sat(top, v), margin));

    // The walk of display_line_at, carried from one index to the next.
    uint64_t line = add_sat(h, from);
    size_t next = 0; // the first fold not yet passed
    for (uint64_t i = from; i < to; ++i) {
        // Passes the folds that lie before the starting index, adding their hidden lines.
        while (next < folds.size() && folds[next].first < line) {
            line = add_sat(line, folds[next].end - folds[next].first - 1);
            ++next;
        }
        if (next < folds.size() && folds[next].first == line) {
            // A fold marker: nothing to fetch; the next display line follows the fold.
            line = folds[next].end;
            ++next;
            continue;
        }
        if (line >= t) break; // screen lines from here on
        if (line >= h) {
            // Neighbouring lines grow one range; a fold between them starts a new one.
            if (!ranges.empty() && ranges.back().second == line)
                ranges.back().second = line + 1;
            else
                ranges.emplace_back(line, line + 1);
        }
        ++line;
    }

    // The pinned command row may be far above the view, so it is added on its own, at its sorted
    // place and unless a range already has it.
    if (const std::optional<size_t> k = sticky_block_with(tab, m)) {
        const uint64_t c = tab.blocks[*k].command_line;
        if (c >= h && c < t) {
            const auto at = std::upper_bound(ranges.begin(), ranges.end(), c,
                                             [](uint64_t l, const LineRange& r) { return l < r.first; });
            const bool covered = at != ranges.begin() && std::prev(at)->second > c;
            if (!covered) ranges.insert(at, LineRange(c, c + 1));
        }
    }
    return ranges;
}

void prune_history_rows(TerminalTab& tab) {
    if (tab.history_rows.empty()) return;
    std::vector<LineRange> keep = needed_history_lines(tab, 3);
    if (tab.selection.mode != TerminalSelectionMode::None) {
        // The selected lines stay too, however far away, so their text can still be copied. The
        // span goes in by its first line because the loop below needs that order, though it may
        // overlap its neighbours.
        const uint64_t a = std::min(tab.selection.anchor_line, tab.selection.extent_line);
        const uint64_t b = std::max(tab.selection.anchor_line, tab.selection.extent_line);
        const LineRange span(a, add_sat(b, 1));
        keep.insert(std::upper_bound(keep.begin(), keep.end(), span), span);
    }
    // Erase every gap between the kept ranges (which are sorted by first line).
    auto& rows = tab.history_rows;
    uint64_t kept_to = 0; // lines below this are kept
    bool any = false;
    for (const LineRange& range : keep) {
        if (range.first >= range.second) continue;
        if (!any || range.first > kept_to)
            rows.erase(any ? rows.lower_bound(kept_to) : rows.begin(), rows.lower_bound(range.first));
        // Taking the larger end matters when a range lies inside the selection: after [5, 50), a
        // range [10, 20) must not pull the kept end back to 20. With [10, 20) and [30, 40) apart,
        // the rows below 10, from 20 to 29 and from 40 on go.
        kept_to = any ? std::max(kept_to, range.second) : range.second;
        any = true;
        if (kept_to == U64_MAX) return; // a span reaching the last line keeps the rest
    }
    rows.erase(any ? rows.lower_bound(kept_to) : rows.begin(), rows.end());
}

bool command_block_output_range(TerminalTab& tab, size_t k) {
    if (k >= tab.blocks.size()) return false;
    const CommandBlock& block = tab.blocks[k];
    if (!block.output_start) return false;
    const uint64_t start = *block.output_start;
    const uint64_t end = block_end(block, content_end_line(tab));
    // A command that printed nothing has equal start and end, and the selection is left untouched.
    if (start >= end) return false;
    const uint32_t id = block.block_id;
    set_block_folded(tab, id, false);
    // The range's end is exclusive but the selection names its last line, hence end − 1 with the
    // column at the line's end.
    tab.selection = {start, 0, end - 1, LINE_END_COLUMN, TerminalSelectionMode::Character};
    return true;
}

} // namespace zand::app
