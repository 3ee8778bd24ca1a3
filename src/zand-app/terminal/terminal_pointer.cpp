// The pointer over a terminal's grid: what lies under it (a cell, a command
// block, the pinned command row, a link or file reference while Ctrl is
// held), presses, drags and the wheel, and the mouse reports a program that
// asked for them receives. Shift always selects instead of reporting.

#include "zand-app/app/app.h"
#include "zand-app/app/state/window_state.h"
#include "zand-app/desktop/links.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/input/state/input_state.h"
#include "zand-app/input/state/press_kinds.h"
#include "zand-app/kit/hit_rect.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/output_references.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/mouse_report.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"
#include "zand-editor/backup_store.h"
#include "zand-editor/find/search_matcher.h"
#include "zand-render/font_set.h"

#include "zand-i18n/format_message.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zand::app {

namespace {

// The same margin terminal_scrollbar_geometry writes as 14.
constexpr float GRID_LEFT = 14;
constexpr float GRID_RIGHT = 8;
// Wheel reports and alternate-scroll keys sent for one wheel event at most.
constexpr uint64_t WHEEL_EVENTS_MAX = 10;
// The hover's remembered existence answers.
constexpr size_t PATH_CHECKS_KEPT = 32;

// The report buttons' base codes, in MouseReportButton order.
constexpr uint8_t REPORT_BASE_CODES[] = {0, 1, 2, 64, 65, 3};
// Any of these bits means the program wants reports. MOUSE_SGR is left out because it chooses the
// form of a report and does not ask for one.
constexpr uint32_t MOUSE_MODES = pty::mode::MOUSE_BUTTONS | pty::mode::MOUSE_DRAG | pty::mode::MOUSE_ANY;

// The grid of the active tab as the panel lays it out: bottom-aligned rows
// under the header, the block gutter left of it.
struct GridGeometry {
    // Cell and line start at 1 because positions are divided by them.
    float left = 0, top = 0, width = 0, cell = 1, line = 1;
    uint64_t rows = 0; // the viewport's height
    // The first y below the grid, so a point exactly on it is already outside.
    float bottom() const { return top + float(rows) * line; }
};
// Must measure as the drawing does, since every hit test here turns pixels into rows and columns
// with these numbers.
GridGeometry grid_geometry(const App& app, const TerminalTab& tab) {
    const render::Rect& panel = app.layout.terminal_panel;
    GridGeometry g;
    // Font metrics of zero would otherwise cause a division by zero in row_under and column_under.
    g.cell = std::max(app.editor_font_metrics.zero_width, 1.0f);
    g.line = std::max(app.fonts.editor_line_height, 1.0f);
    TerminalGrid grid = terminal_grid_size(panel, g.cell, g.line, 1);
    g.left = panel.x + GRID_LEFT;
    // The pixels left over after whole rows sit above the first row, not below the last.
    g.top = panel.y + grid.strip_height + grid.top_leftover;
    // A panel narrower than its margins gets width 0, and then no x counts as inside the grid.
    g.width = std::max(0.0f, panel.width - GRID_LEFT - GRID_RIGHT);
    g.rows = viewport_height(tab);
    return g;
}

// A point above the grid gives row 0, and so does NaN. There is no limit at the last row, so
// callers check or clamp it. With lines of 20, a point 65 below the top is in row 3.
uint64_t row_under(const GridGeometry& g, float y) {
    float r = std::floor((y - g.top) / g.line);
    // Capped before the cast, because converting a float too large for the integer type is
    // undefined.
    return r > 0 ? uint64_t(std::min(r, 1e18f)) : 0;
}

// With snap the result is the nearest edge between cells, as a caret needs it; without it, the
// cell itself. At 3.6 cells that is 4 or 3. Far to the right it is tab.size.columns, one past the
// last cell.
uint64_t column_under(const GridGeometry& g, const TerminalTab& tab, float x, bool snap) {
    float c = (x - g.left) / g.cell;
    c = snap ? std::round(c) : std::floor(c);
    // Written as a negation so that NaN also ends at column 0.
    if (!(c > 0)) return 0;
    return std::min<uint64_t>(uint64_t(std::min(c, 1e9f)), tab.size.columns);
}

// The display line the grid row shows, none past the end.
std::optional<DisplayLine> display_row(const TerminalTab& tab, uint64_t row) {
    const DisplayMetrics metrics = display_metrics(tab);
    // Rows on screen are counted in display lines, which include fold markers, so they cannot be
    // used directly as line numbers of the text.
    const uint64_t d = viewport_top_index(tab) + row;
    if (d >= metrics.total) return std::nullopt;
    return display_line_at(tab, metrics, d);
}

bool pinned_row_shows(const TerminalTab& tab) { return sticky_block(tab).has_value(); }

// The pointer leads into tab.blocks and holds until that vector changes. Null covers both an index
// out of range and a block whose output has not started.
const CommandBlock* block_with_output(const TerminalTab& tab, size_t k) {
    if (k >= tab.blocks.size() || !tab.blocks[k].output_start) return nullptr;
    return &tab.blocks[k];
}

// Whether the path exists (symbolic links followed), answered from the
// panel's recent answers when one is fresh.
bool path_exists_cached(App& app, const std::string& path) {
    // The hover asks about the same path again as the pointer moves, and this keeps those
    // questions off the file system for PATH_CHECK_LIFETIME.
    std::vector<TerminalPathCheck>& checks = app.terminal.path_checks;
    const Instant now = shell::monotonic_now();
    // An answer dated later than now is dropped too, since its age means nothing. What is left is
    // fresh, so the search below compares paths alone.
    std::erase_if(checks, [&](const TerminalPathCheck& c) { return now - c.at >= PATH_CHECK_LIFETIME || now < c.at; });
    for (const TerminalPathCheck& c : checks)
        if (c.path == path) return c.exists;
    std::error_code error;
    // An error, such as a folder that may not be read, counts as not existing, and that answer is
    // remembered as well.
    const bool exists = std::filesystem::exists(std::filesystem::path(path), error) && !error;
    // Answers are appended, so the first one is the oldest.
    if (checks.size() >= PATH_CHECKS_KEPT) checks.erase(checks.begin());
    checks.push_back({path, now, exists});
    return exists;
}

// The hyperlink of the style run under the column, when it is one we open.
std::optional<TerminalLinkTarget> hyperlink_under(const TerminalTab& tab, const TerminalRow& row, uint64_t column) {
    const std::vector<pty::StyleRun>& runs = row.runs;
    // Needs the runs sorted by start column. It finds the first run starting after the column; the
    // one before it holds the column. With runs at 0, 10 and 25, column 12 finds 25 and uses the
    // run at 10, which ends at 25.
    auto after = std::upper_bound(runs.begin(), runs.end(), column,
                                  [](uint64_t c, const pty::StyleRun& r) { return c < r.start_column; });
    if (after == runs.begin()) return std::nullopt;
    const pty::StyleRun& run = *std::prev(after);
    // The last run has no successor and reaches to the right edge of the grid, but is at least one
    // column wide.
    const uint64_t end = after == runs.end() ? std::max<uint64_t>(tab.size.columns, run.start_column + 1)
                                             : uint64_t(after->start_column);
    // Hyperlink 0 means none; other values count from 1 into tab.links, hence the - 1 below. The
    // size test catches a number the table does not hold.
    if (run.hyperlink == 0 || column >= end || run.hyperlink > tab.links.size()) return std::nullopt;
    const std::string& uri = tab.links[run.hyperlink - 1];
    if (uri.empty()) return std::nullopt;
    TerminalLinkTarget target;
    target.start_column = run.start_column;
    target.end_column = end;
    if (uri.starts_with("file://")) {
        std::optional<std::string> path = file_url_to_path(uri);
        // A file URL that gives no path is no link at all here; it is not tried as a web address.
        if (!path) return std::nullopt;
        target.kind = TerminalLinkTarget::Kind::File;
        target.text = std::move(*path);
        return target;
    }
    if (!link_scheme_allowed(uri)) return std::nullopt;
    target.kind = TerminalLinkTarget::Kind::Url;
    target.text = uri;
    return target;
}

std::optional<TerminalLinkTarget> url_under(const RowChars& chars, uint64_t column) {
    for (const RowUrl& url : find_row_urls(chars)) {
        // Matches are positions in the row's characters, the pointer is in columns, and the two
        // can differ within a row.
        const uint64_t start = chars.column_of(url.start), end = chars.column_of(url.end);
        // Matches come from left to right, so once one starts past the pointer no later one can
        // hold it.
        if (start > column) break;
        if (column >= end) continue;
        TerminalLinkTarget target;
        target.start_column = start;
        target.end_column = end;
        target.text = row_chars_text(chars, url.start, url.end);
        target.kind = TerminalLinkTarget::Kind::Url;
        if (target.text.starts_with("file://")) {
            // When no path can be made of it, the target stays a Url with its text as found.
            if (std::optional<std::string> path = file_url_to_path(target.text)) {
                target.kind = TerminalLinkTarget::Kind::File;
                target.text = std::move(*path);
            }
        }
        return target;
    }
    return std::nullopt;
}

std::optional<TerminalLinkTarget> reference_under(App& app, const TerminalTab& tab, const RowChars& chars,
                                                  uint64_t line, uint64_t column) {
    for (OutputReference& reference : find_row_references(chars, true)) {
        // Ends the search early, relying on references ordered from left to right.
        if (reference.start_column > column) break;
        if (column >= reference.end_column) continue;
        std::string path;
        if (reference.path.starts_with('/')) {
            path = std::move(reference.path);
        } else {
            // Folders stay bytes: a block's folder, the shell's, the window's.
            std::string_view base;
            // Declared out here because `base` is a view of it and must still be valid when the
            // path is joined.
            std::string window_folder;
            // The folder of the block that printed the line comes first, as the shell may have
            // moved since. In a block with folder /work/app, "src/a.cpp" becomes
            // /work/app/src/a.cpp.
            if (std::optional<size_t> k = block_at_line(tab, line); k && !tab.blocks[*k].folder.empty())
                base = tab.blocks[*k].folder;
            else if (!tab.cwd.empty())
                base = tab.cwd;
            else if (app.folder && !app.folder->empty())
                base = window_folder = app.folder->native();
            if (base.empty()) return std::nullopt;
            path = platform::path_join(base, reference.path);
        }
        // Text that looks like a path becomes a link when the path exists. The first reference
        // covering the column decides; no later one is tried.
        if (!path_exists_cached(app, path)) return std::nullopt;
        TerminalLinkTarget target;
        target.kind = reference.line ? TerminalLinkTarget::Kind::FileLine : TerminalLinkTarget::Kind::File;
        // Line and column stay as printed, counted from 1; open_hovered_link turns them into
        // positions from 0. The 0 stands for a missing line and goes with the File kind, which
        // does not read it.
        target.line = reference.line.value_or(0);
        target.column = reference.column;
        target.text = std::move(path);
        target.start_column = reference.start_column;
        target.end_column = reference.end_column;
        return target;
    }
    return std::nullopt;
}

std::optional<TerminalLinkTarget> link_under_pointer(App& app) {
    if (!app.input_state.modifiers.ctrl) return std::nullopt;
    const TerminalTab* tab = app.terminal.active_tab();
    if (!tab) return std::nullopt;
    const float x = app.frame.pointer_x, y = app.frame.pointer_y;
    const GridGeometry g = grid_geometry(app, *tab);
    // NaN coordinates fail the negated test. The small margin lets a point exactly on the bottom
    // edge still count.
    if (!(x >= g.left && x < g.left + g.width && y >= g.top && y < g.bottom() + 0.01f)) return std::nullopt;
    const uint64_t r = row_under(g, y);
    // The pinned command row is drawn over row 0, so the text beneath it cannot be seen and must
    // not be clickable.
    if (r == 0 && pinned_row_shows(*tab)) return std::nullopt;
    std::optional<DisplayLine> shown = display_row(*tab, r);
    if (!shown || shown->kind != DisplayLine::Kind::Line) return std::nullopt;
    const TerminalRow* row = terminal_row_at(*tab, shown->line);
    // A history row that has not been fetched has no text to search.
    if (!row) return std::nullopt;
    const uint64_t column = column_under(g, *tab, x, false);

    std::optional<TerminalLinkTarget> found = hyperlink_under(*tab, *row, column);
    // A hyperlink set by the program wins over text that looks like an address, and that wins over
    // a file reference. The last is tried last because it may have to ask the file system.
    if (!found) {
        const RowChars chars = row_chars_with_columns(row->text);
        found = url_under(chars, column);
        if (!found) found = reference_under(app, *tab, chars, shown->line, column);
    }
    if (found) {
        // The finders know columns only; line and terminal are added here so that
        // hyperlink_at_point can tell whether the link still applies.
        found->row_line = shown->line;
        found->terminal_id = tab->id;
    }
    return found;
}

void open_hovered_link(App& app, TerminalLinkTarget link) {
    using K = TerminalLinkTarget::Kind;
    if (link.kind == K::Url) {
        if (platform::ErrorOr<void> opened = open_link_with_xdg_open(link.text); !opened)
            app.show_error_notice(i18n::format_message_current(
                "terminal-link-open-failed", i18n::MessageArgs().set("error", opened.error().text())));
        return;
    }
    // Takes the text out of the link; after this only its kind, line and column may be read.
    const std::filesystem::path path(std::move(link.text));
    std::error_code error;
    // Folders are shown in the tree, and Shift does the same for a file. If the check itself
    // fails, the path is treated as a file.
    if (app.input_state.modifiers.shift || std::filesystem::is_directory(path, error)) {
        app.reveal_in_tree(path);
        return;
    }
    app.open_path(path);
    if (link.kind == K::FileLine)
        app.go_to_location(link.line - 1, link.column ? *link.column - 1 : 0);
}

} // namespace

bool App::terminal_reports_mouse() const {
    const TerminalTab* tab = terminal.active_tab();
    // The modes of an exited program may still be set, so the exit status is tested as well; a
    // press then selects text again.
    return tab && !tab->exit_status && (tab->modes & MOUSE_MODES) != 0;
}

std::optional<TerminalGridPoint> terminal_grid_position(const App& app, bool snap, float x, float y) {
    const TerminalTab* tab = app.terminal.active_tab();
    if (!tab) return std::nullopt;
    // Positions outside the grid are clamped, not refused, so a selection dragged past an edge
    // keeps following: left of the grid is column 0, below it the last row.
    const GridGeometry g = grid_geometry(app, *tab);
    // 1.
    uint64_t r = std::min(row_under(g, y), g.rows > 0 ? g.rows - 1 : 0);
    const DisplayMetrics metrics = display_metrics(*tab);
    // Row 0 is hidden by the pinned command, so the nearest row the user can see is taken.
    if (r == 0 && pinned_row_shows(*tab)) r = 1;
    // 2.
    const uint64_t column = column_under(g, *tab, x, snap);
    // 3.
    if (metrics.total == 0) return std::nullopt;
    // A press in the empty space below the text lands on the last display line.
    const uint64_t d = std::min(viewport_top_index(*tab) + r, metrics.total - 1);
    const DisplayLine line = display_line_at(*tab, metrics, d);
    if (line.kind == DisplayLine::Kind::FoldMarker) {
        const CommandBlock& block = tab->blocks[line.block];
        // A marker stands for folded output, so the point is that output's first line, moved
        // forward to history_start if the beginning has already been dropped from history.
        return TerminalGridPoint{std::max(block.output_start.value_or(line.line), tab->history_start), column};
    }
    if (line.kind != DisplayLine::Kind::Line) return std::nullopt;
    return TerminalGridPoint{line.line, column};
}

TerminalBlockHit terminal_block_hit(const App& app, float x, float y) {
    const TerminalTab* tab = app.terminal.active_tab();
    if (!tab) return {};
    const GridGeometry g = grid_geometry(app, *tab);
    // A point left of the grid is let through, since the block gutter lies there.
    if (y < g.top || y >= g.bottom() || x >= g.left + g.width) return {};
    const uint64_t r = row_under(g, y);
    if (r == 0) {
        // The pinned row answers for row 0 alone, even with no output to offer; the line hidden
        // beneath it is never considered.
        if (std::optional<size_t> pinned = sticky_block(*tab))
            return block_with_output(*tab, *pinned) ? TerminalBlockHit{TerminalBlockHit::Kind::PinnedRow, *pinned}
                                                    : TerminalBlockHit{};
    }
    std::optional<DisplayLine> shown = display_row(*tab, r);
    if (!shown) return {};
    std::optional<size_t> k;
    // A fold marker can be hit across its whole width, an ordinary line in the gutter alone, so
    // that presses on text still select.
    if (shown->kind == DisplayLine::Kind::FoldMarker)
        k = shown->block;
    else if (shown->kind == DisplayLine::Kind::Line && x < g.left)
        k = block_at_line(*tab, shown->line);
    if (!k || !block_with_output(*tab, *k)) return {};
    return {TerminalBlockHit::Kind::Block, *k};
}

TerminalGridHit App::terminal_grid_hit(float x, float y) {
    const render::Rect& panel = layout.terminal_panel;
    const TerminalTab* tab = terminal.active_tab();
    if (!tab || !(panel.width > 0 && panel.height > 0) || !rect_holds(panel, x, y)) return {};
    const GridGeometry g = grid_geometry(*this, *tab);
    const float header = terminal_grid_size(panel, g.cell, g.line, 1).strip_height;
    // The header strip is not part of the grid and must not take the focus.
    if (y < panel.y + header) return {};
    // A side effect of asking: any hit below the header moves the focus to the terminal, whichever
    // result follows.
    focus = Focus::Terminal;
    const TerminalGridHit body{TerminalGridHit::Kind::Body, 0};
    // The margins around the rows belong to the terminal but to no block.
    if (x >= g.left + g.width || y < g.top || y >= g.bottom()) return body;
    const uint64_t r = row_under(g, y);
    std::optional<size_t> k;
    // Unlike terminal_block_hit, the whole width of a line counts for its block here, not just the
    // gutter.
    if (r == 0) k = sticky_block(*tab);
    if (!k) {
        std::optional<DisplayLine> shown = display_row(*tab, r);
        if (!shown) return body;
        if (shown->kind == DisplayLine::Kind::FoldMarker)
            k = shown->block;
        else if (shown->kind == DisplayLine::Kind::Line)
            k = block_at_line(*tab, shown->line);
    }
    const CommandBlock* block = k ? block_with_output(*tab, *k) : nullptr;
    if (!block) return body;
    // Hands out the block's id, which stays right when tab->blocks changes; terminal_block_hit
    // gives an index, good for immediate use.
    return {TerminalGridHit::Kind::Block, block->block_id};
}

void App::locate_output_references() {
    std::optional<TerminalLinkTarget> found = link_under_pointer(*this);
    // Most pointer moves stay on the same target, and this spares them a new cursor and a redraw.
    if (same_link_target(found, terminal.hovered_link)) return;
    terminal.hovered_link = std::move(found);
    apply_cursor_icon();
    needs_redraw = true;
}

std::optional<std::pair<uint64_t, uint64_t>> App::hyperlink_at_point(float x, float y) const {
    const std::optional<TerminalLinkTarget>& link = terminal.hovered_link;
    const TerminalTab* tab = terminal.active_tab();
    // The link was remembered for one terminal and says nothing about another tab's rows.
    if (!link || !tab || tab->id != link->terminal_id) return std::nullopt;
    const GridGeometry g = grid_geometry(*this, *tab);
    if (!(x >= g.left && x < g.left + g.width && y >= g.top && y < g.bottom() + 0.01f)) return std::nullopt;
    // Compared by text line, not by row on screen, so after scrolling, the place where the link
    // used to be no longer matches.
    std::optional<DisplayLine> shown = display_row(*tab, row_under(g, y));
    const uint64_t column = column_under(g, *tab, x, false);
    if (!shown || shown->kind != DisplayLine::Kind::Line || shown->line != link->row_line ||
        column < link->start_column || column >= link->end_column)
        return std::nullopt;
    // Line and start column name the link as a whole, so every point on it gives the same pair.
    return std::pair(link->row_line, link->start_column);
}

void App::press_terminal_grid(PointerButton button, float x, float y) {
    TerminalPanel& panel = terminal;
    // 1.
    focus = Focus::Terminal;
    restart_caret_blink();
    needs_redraw = true;
    TerminalTab* tab = panel.active_tab();
    if (!tab) return;
    const bool shift = input_state.modifiers.shift;
    // 2. A link is taken before the program hears of the press.
    if (button == PointerButton::Left) {
        // Looked up anew because the text or the held keys may have changed since the last pointer
        // move.
        locate_output_references();
        // Taken out of the panel before it is opened, so the hover is over and the link cannot
        // change while in use.
        if (std::optional<TerminalLinkTarget> link = std::exchange(panel.hovered_link, std::nullopt)) {
            apply_cursor_icon();
            open_hovered_link(*this, std::move(*link));
            return;
        }
    }
    // 3. The window's middle and right are the report's right and middle.
    if (!shift && terminal_reports_mouse()) {
        // Further buttons have no report and would index past the three entries below.
        if (uint8_t(button) > uint8_t(PointerButton::Middle)) return;
        static constexpr MouseReportButton REPORT_BUTTON[] = {
            MouseReportButton::Left, MouseReportButton::Right, MouseReportButton::Middle};
        const MouseReportButton report = REPORT_BUTTON[uint8_t(button)];
        send_mouse_report(report, MouseReportKind::Press, x, y);
        // The drag carries the report button in its unit, from which drag_autoscroll_terminal
        // names the button in motion reports.
        input_state.pointer_drag = PointerDrag{PointerDrag::Kind::TerminalMouseReport, uint8_t(report)};
        return;
    }
    // 4.
    if (button != PointerButton::Left) return;
    const TerminalBlockHit hit = terminal_block_hit(*this, x, y);
    switch (hit.kind) {
    case TerminalBlockHit::Kind::None: {
        const uint8_t count = note_click(x, y);
        static constexpr TerminalSelectionMode MODES[] = {
            TerminalSelectionMode::Character, TerminalSelectionMode::Word, TerminalSelectionMode::Line};
        // A single click snaps to the nearest edge between characters; a double or triple click
        // needs the cell under the pointer to find its word or line.
        if (std::optional<TerminalGridPoint> at = terminal_grid_position(*this, count == 1, x, y)) {
            // Both ends start at the same point, and a drag moves the second. More than three
            // clicks still select lines.
            tab->selection = {at->line, at->column, at->line, at->column, MODES[std::clamp<uint8_t>(count, 1, 3) - 1]};
            input_state.pointer_drag = PointerDrag{PointerDrag::Kind::TerminalSelect};
        }
        break;
    }
    case TerminalBlockHit::Kind::Block: {
        const CommandBlock& block = tab->blocks[hit.block];
        if (shift) {
            zand::app::command_block_output_range(*tab, hit.block);
        } else if (block.output_start && block.output_end && *block.output_start < *block.output_end) {
            // Folding needs output that has ended and is not empty; a running command's block is
            // left alone.
            const bool folded = std::ranges::find(tab->folded_blocks, block.block_id) != tab->folded_blocks.end();
            set_block_folded(*tab, block.block_id, !folded);
        }
        break;
    }
    case TerminalBlockHit::Kind::PinnedRow: {
        const CommandBlock& block = tab->blocks[hit.block];
        tab->focused_block = block.block_id;
        // Scrolls the command's own prompt line to the top row, which is where its pinned copy was
        // pressed.
        scroll_line_to(*tab, block.prompt_line, 0);
        break;
    }
    }
    // Folding or scrolling can bring history rows into view that have not been fetched.
    request_visible_terminal_rows();
    needs_redraw = true;
}

void App::drag_autoscroll_terminal(float x, float y) {
    TerminalTab* tab = terminal.active_tab();
    if (!tab) return;
    const PointerDrag& drag = input_state.pointer_drag;
    if (drag.kind == PointerDrag::Kind::TerminalSelect) {
        const GridGeometry g = grid_geometry(*this, *tab);
        if (y < g.top) {
            // One line for each call, so the speed depends on how often the caller repeats it
            // while the pointer stays outside.
            scroll_terminal_by(*this, 1);
        } else if (y >= g.bottom() && tab->scroll_back > 0) {
            // The condition keeps the unsigned count from wrapping below 0.
            --tab->scroll_back;
            clamp_scroll_back(*tab);
            request_visible_terminal_rows();
        }
        if (tab->selection.mode != TerminalSelectionMode::None) {
            const bool snap = tab->selection.mode == TerminalSelectionMode::Character;
            // Read after scrolling, so the selection's end lands on a row now at the edge. The
            // start of the selection is not touched.
            if (std::optional<TerminalGridPoint> at = terminal_grid_position(*this, snap, x, y)) {
                tab->selection.extent_line = at->line;
                tab->selection.extent_column = at->column;
            }
        }
        needs_redraw = true;
    } else if (drag.kind == PointerDrag::Kind::TerminalMouseReport) {
        const std::optional<std::pair<uint16_t, uint16_t>> cell = terminal_cell_at(*this, x, y);
        const TerminalPanel::MouseCell& last = terminal.last_mouse_cell;
        // Programs are told of cells, not pixels, so movement within one cell sends nothing.
        if (cell && last.valid && last.row == cell->first && last.column == cell->second) return;
        if (!cell && !last.valid) return;
        send_mouse_report(MouseReportButton(drag.unit), MouseReportKind::Motion, x, y);
    }
}

void App::report_terminal_motion(float x, float y) {
    const TerminalTab* tab = terminal.active_tab();
    // Motion without a button is reported in the MOUSE_ANY mode alone, and Shift keeps it from the
    // program as it does for presses.
    if (!tab || !(tab->modes & pty::mode::MOUSE_ANY) || input_state.modifiers.shift || tab->exit_status) return;
    const std::optional<std::pair<uint16_t, uint16_t>> cell = terminal_cell_at(*this, x, y);
    const TerminalPanel::MouseCell& last = terminal.last_mouse_cell;
    if (cell && last.valid && last.row == cell->first && last.column == cell->second) return;
    send_mouse_report(MouseReportButton::None, MouseReportKind::Motion, x, y);
}

void App::send_mouse_report(MouseReportButton button, MouseReportKind kind, float x, float y) {
    const TerminalTab* tab = terminal.active_tab();
    // The button indexes REPORT_BASE_CODES, whose last entry belongs to None.
    if (!tab || uint8_t(button) > uint8_t(MouseReportButton::None)) return;
    // 1.
    const std::optional<std::pair<uint16_t, uint16_t>> cell = terminal_cell_at(*this, x, y);
    if (!cell) return;
    const auto [row, column] = *cell;
    // Remembered before the mode is checked, so a report that is then not sent still marks the
    // cell as seen.
    terminal.last_mouse_cell = {true, row, column};
    // 2.
    const uint32_t modes = tab->modes;
    // Presses and releases go out in any mouse mode. Motion with a button held needs MOUSE_DRAG or
    // MOUSE_ANY, motion without one MOUSE_ANY, so under MOUSE_BUTTONS a drag sends nothing.
    bool applies = (modes & MOUSE_MODES) != 0;
    if (kind == MouseReportKind::Motion)
        applies = button == MouseReportButton::None
                      ? (modes & pty::mode::MOUSE_ANY) != 0
                      : (modes & (pty::mode::MOUSE_DRAG | pty::mode::MOUSE_ANY)) != 0;
    if (!applies) return;
    // 3.
    const shell::Modifiers& mods = input_state.modifiers;
    // The additions do not overlap with the base codes: dragging with the left button and Ctrl
    // held is 0 + 32 + 16 = 48, the wheel turned down with Ctrl 65 + 16 = 81.
    uint32_t code = REPORT_BASE_CODES[uint8_t(button)];
    if (kind == MouseReportKind::Motion) code += 32;
    if (mods.shift) code += 4;
    if (alt_acts_as_meta(*this)) code += 8;
    if (mods.ctrl) code += 16;
    std::string bytes;
    // Cells are sent counted from 1: a left press in row 4, column 9 gives ESC [ < 0 ; 10 ; 5 M. A
    // release keeps its button code and differs in the final m.
    if (modes & pty::mode::MOUSE_SGR) {
        // 4.
        bytes = "\x1b[<" + std::to_string(code) + ';' + std::to_string(uint32_t(column) + 1) + ';' +
                std::to_string(uint32_t(row) + 1) + (kind == MouseReportKind::Release ? 'm' : 'M');
    } else {
        // 5. One byte per value: a cell too far out cannot be told.
        if (kind == MouseReportKind::Release) code |= 3;
        // A release loses its button here, as the low bits become 3: left gives 3 + 32 = 35. The
        // 33 is 32 plus 1 for counting from 1, so column 222 gives 255, the last that fits, and
        // column 223 sends no report.
        const uint32_t b = code + 32, cx = uint32_t(column) + 33, cy = uint32_t(row) + 33;
        if (b >= 256 || cx >= 256 || cy >= 256) return;
        bytes = {'\x1b', '[', 'M', char(b), char(cx), char(cy)};
    }
    // 6.
    send_terminal_input(bytes);
}

void App::terminal_wheel(float dy) {
    TerminalTab* tab = terminal.active_tab();
    // An infinite or NaN delta would stay in wheel_remainder and spoil later wheel events.
    if (!tab || !std::isfinite(dy)) return;
    // 1.
    const float lines = dy / std::max(fonts.editor_line_height, 1.0f) + tab->wheel_remainder;
    // The fraction is kept with its sign for the next event. With lines of 20, two deltas of 15
    // give 0.75, which does nothing yet, then 1.5, which scrolls one line and keeps 0.5.
    const float whole = std::trunc(lines);
    tab->wheel_remainder = lines - whole;
    if (whole == 0) return;
    // Clamped so that the cast to an integer stays defined.
    const int64_t n = int64_t(std::clamp(whole, -1e15f, 1e15f));
    const uint64_t count = std::min<uint64_t>(uint64_t(n < 0 ? -n : n), WHEEL_EVENTS_MAX);
    // 2.
    if (!input_state.modifiers.shift && terminal_reports_mouse()) {
        // The wheel has no release: each line is a press of its own at the pointer's cell.
        for (uint64_t i = 0; i < count; ++i)
            send_mouse_report(n > 0 ? MouseReportButton::WheelUp : MouseReportButton::WheelDown,
                              MouseReportKind::Press, frame.pointer_x, frame.pointer_y);
        return;
    }
    // 3.
    if (!tab->alternate_screen()) {
        // Uses the full n, since moving the view costs the same for any distance; the limit
        // applies to what is sent to the program.
        scroll_terminal_by(*this, n);
        return;
    }
    // 4. A full-screen program without mouse reports scrolls by its keys.
    if (tab->modes & pty::mode::ALTERNATE_SCROLL) {
        const pty::TerminalKey key{n > 0 ? pty::TerminalKey::Kind::Up : pty::TerminalKey::Kind::Down, {}};
        std::string bytes;
        // The keys are gathered and sent as one input. If one cannot be encoded, none is sent.
        for (uint64_t i = 0; i < count; ++i)
            if (!pty::encode_key_event(key, {}, tab->modes, 0, bytes)) return;
        send_terminal_input(bytes);
    }
}

} // namespace zand::app
