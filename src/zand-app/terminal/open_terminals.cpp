// Bringing the helper in step with the panel after every relayout: the grid
// size from the panel's rectangle, the active terminal's Resize (at most one
// every 100 ms), the queued opens; the history rows the view needs; the cell
// under the pointer; and the panel reset when terminals are switched off.

#include "zand-app/app/app.h"
#include "zand-app/kit/terminal_palette.h"
#include "zand-app/layout/state/layout.h"
#include "zand-app/settings/state/layout.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-editor/diff_view.h"
#include "zand-render/window_renderer.h"

#include "zand-config/config_file.h"
#include "zand-platform/child_process.h"

#include <algorithm>
#include <cmath>

namespace zand::app {

namespace {


// The cast drops the fraction, so whole cells have to be floored before they come here; the clamp
// keeps a huge or negative size inside the type's range.
uint16_t clamp_u16(float v) { return uint16_t(std::clamp(v, 0.0f, 65535.0f)); }

// Never below 1, and the same holds for the line height: both are divisors in the grid and pointer
// arithmetic, where zero metrics would give infinite counts.
float cell_width(const App& app) { return std::max(app.editor_font_metrics.zero_width, 1.0f); }
float line_height(const App& app) { return std::max(app.fonts.editor_line_height, 1.0f); }

// The first id after the counter that is neither 0 nor held by a live tab,
// so that a late message for a closed terminal never reaches another.
uint16_t next_free_id(TerminalPanel& panel) {
    uint16_t id = panel.next_terminal_id;
    for (uint32_t tries = 0; tries < 65'536; ++tries) {
        // Steps from 65535 to 1, leaving out 0.
        id = id == 65'535 ? 1 : uint16_t(id + 1);
        if (!panel.tab_by_id(id)) break;
    }
    // The next search starts after this id, so the id of a closed tab comes up again only once the
    // counter has gone round.
    panel.next_terminal_id = id;
    return id;
}

} // namespace

// Counts the whole cells that fit below the header, with at least 2 columns and 1 row however
// small the panel is. The pixel size comes from those cells and not from the rectangle, so the
// leftover edge is excluded. With a rectangle of 805 by 410, cells of 8 by 20 and scale 2, the
// grid is 100 by 20 cells and 1600 by 800 pixels.
TerminalGrid terminal_grid_size(const render::Rect& panel, float cell, float line, float scale) {
    TerminalGrid grid;
    const render::Rect rect = terminal_grid_rect(panel, line);
    grid.strip_height = terminal_header_height(panel);
    grid.top_leftover = rect.y - panel.y - grid.strip_height;
    float columns = std::max(2.0f, std::floor(rect.width / cell));
    float rows = std::max(1.0f, std::floor(rect.height / line));
    grid.size.columns = clamp_u16(columns);
    grid.size.rows = clamp_u16(rows);
    grid.size.pixel_width = uint16_t(std::min(65535.0f, std::max(0.0f, cell * float(grid.size.columns) * scale)));
    grid.size.pixel_height = uint16_t(std::min(65535.0f, std::max(0.0f, line * float(grid.size.rows) * scale)));
    return grid;
}

// The application's own ZAND_PROMPT is filtered out first, so the list has no second entry for it
// and the setting alone decides whether the shell sees one.
std::vector<std::pair<std::string, std::string>> terminal_environment(bool prompt_off) {
    std::vector<std::pair<std::string, std::string>> env;
    for (platform::EnvVar& var : platform::own_environment())
        if (var.name != "ZAND_PROMPT") env.emplace_back(std::move(var.name), std::move(var.value));
    if (prompt_off) env.emplace_back("ZAND_PROMPT", "0");
    return env;
}

void request_rows(App& app, TerminalTab& tab, uint64_t first, uint64_t end, RowRequestPurpose purpose) {
    TerminalPanel& panel = app.terminal;
    if (!panel.connection) return;
    for (uint64_t from = first; from < end;) {
        uint64_t to = std::min(from + ROW_REQUEST_LINES, end);
        uint32_t token = ++panel.next_request_token;
        // The message carries the token but not the purpose, so this entry is what ties the
        // request to its reason. It is stored before the message goes out.
        panel.row_requests.push_back({token, tab.id, purpose});
        send_to_helper(app, {pty::EditorMessage::RowsRequest{tab.id, token, from, to}});
        from = to;
    }
}

// Each early return leaves the queued opens in place for a later call: panel hidden or without
// height, helper not ready, no connection. The grid is computed before the helper is consulted
// because the tabs need their row count either way.
void App::open_pending_terminals() {
    TerminalPanel& panel = terminal;
    const render::Rect& rect = layout.terminal_panel;
    // 1.
    if (!panel.visible || rect.height <= 0) return;
    // 2.
    TerminalGrid grid = terminal_grid_size(rect, cell_width(*this), line_height(*this), renderer ? scale_factor : 1.0f);
    // Every tab learns the rows that now fit, while `size` changes only together with a Resize
    // message and so holds what the helper was last told.
    for (TerminalTab& tab : panel.tabs) tab.grid_rows = grid.size.rows;
    // 3.
    if (!panel.helper_ready) return;
    // Has to run while the old tab is still active: the loop below moves `panel.active` to each
    // new tab and clears `focus_reported`.
    if (!panel.helper_error && !panel.pending_opens.empty()) report_terminal_focus_out(*this);
    // 4.
    std::string default_folder = folder ? folder->string() : std::string();
    uint32_t scrollback = settings.terminal.scrollback.value_or(DEFAULT_SCROLLBACK);
    std::optional<std::string> integration;
    if (settings.terminal.shell_integration.value_or(true)) {
        // The integration folder is `shell` beside the settings file: /a/b/settings.json gives
        // /a/b/shell. It stays unset when the setting is off or no such file location is known.
        std::optional<std::filesystem::path> config = settings_path ? settings_path : config::config_file_path();
        if (config && config->has_parent_path()) integration = (config->parent_path() / "shell").string();
    }
    // 5.
    if (!panel.connection) return;
    Instant now = shell::monotonic_now();
    // Worked out afresh on each pass, so a panel dragged back to the size already sent leaves no
    // deadline behind.
    panel.resize_deadline.reset();
    // 6.
    if (TerminalTab* tab = panel.active_tab(); tab && !tab->exit_status && tab->size != grid.size) {
        // A first Resize goes out at once. If one went out at 0 ms and the grid changes at 30 ms,
        // the deadline becomes 100 ms and `tab->size` keeps its old value, so a later pass still
        // sees the difference and sends the newest size.
        if (tab->last_resize && now < *tab->last_resize + RESIZE_INTERVAL) {
            Instant due = *tab->last_resize + RESIZE_INTERVAL;
            panel.resize_deadline = panel.resize_deadline ? std::min(*panel.resize_deadline, due) : due;
        } else {
            tab->size = grid.size;
            tab->last_resize = now;
            send_to_helper(*this, {pty::EditorMessage::Resize{tab->id, grid.size}});
        }
    }
    // 7.
    if (!panel.helper_error) {
        std::vector<std::string> opens = std::move(panel.pending_opens);
        std::vector<std::string> names = std::move(panel.pending_names);
        // A moved-from vector has no guaranteed content, so both queues are emptied explicitly.
        panel.pending_opens.clear();
        panel.pending_names.clear();
        size_t m = opens.size();
        // Index of the tab that gets the pending input: the one to be restored, else the last of
        // the new ones. With 2 tabs and 3 opens it is 2 + 2 = 4.
        size_t target = panel.restore_active ? *panel.restore_active : (m == 0 ? 0 : m - 1) + panel.tabs.size();
        std::vector<std::pair<std::string, std::string>> env;
        if (m > 0) env = terminal_environment(settings.terminal.prompt == false);
        // 8.
        for (size_t i = 0; i < m; ++i) {
            uint16_t id = next_free_id(panel);
            pty::EditorMessage::Open open;
            open.id = id;
            open.login = true;
            open.working_folder = opens[i].empty() ? default_folder : std::move(opens[i]);
            open.environment = env;
            open.scrollback = scrollback;
            open.size = grid.size;
            open.integration_folder = integration;
            // Copied before `open` is moved into the message.
            std::string started_in = open.working_folder;
            send_to_helper(*this, {std::move(open)});
            // The new tab is not in the list yet, so the list's size is the index it will get.
            // Input follows the Open message because it refers to the id announced there.
            if (panel.tabs.size() == target && panel.pending_input) {
                std::string input = std::move(*panel.pending_input);
                panel.pending_input.reset();
                send_to_helper(*this, {pty::EditorMessage::Input{id, std::move(input), 0}});
            }
            TerminalTab tab;
            tab.start_folder = std::move(started_in);
            tab.rows.resize(grid.size.rows);
            if (i < names.size()) tab.custom_name = std::move(names[i]);
            tab.size = grid.size;
            tab.grid_rows = grid.size.rows;
            tab.id = id;
            panel.tabs.push_back(std::move(tab));
            panel.active = panel.tabs.size() - 1;
            panel.focus_reported = false;
        }
        // 9.
        if (std::optional<size_t> restore = std::exchange(panel.restore_active, std::nullopt))
            panel.active = std::min(*restore, panel.tabs.empty() ? 0 : panel.tabs.size() - 1);
    }
    // 10.
    request_visible_terminal_rows();
    needs_redraw = true;
}

void App::request_visible_terminal_rows() {
    TerminalTab* tab = terminal.active_tab();
    if (!tab) return;
    uint64_t pages = tab->scroll_back > 0 ? 2 : tab->scrollbar_dragged ? 1 : 0;
    for (const LineRange& range : needed_history_lines(*tab, pages)) {
        uint64_t line = range.first;
        while (line < range.second && tab->history_rows.contains(line)) ++line;
        if (line == range.second) continue;
        uint64_t end = line;
        while (end < range.second && !tab->history_rows.contains(end)) ++end;
        // The same gap is found on every call until its rows arrive; this check keeps it from
        // being requested again each time.
        if (tab->requested_rows == std::pair(line, end)) return;
        tab->requested_rows = std::pair(line, end);
        request_rows(*this, *tab, line, end, RowRequestPurpose::View);
        return;
    }
}

// Gives the screen row and column under a point. Points outside the grid are clamped to its
// nearest cell, but history lines, display rows that are no terminal line and rows past the
// content give nothing.
std::optional<std::pair<uint16_t, uint16_t>> terminal_cell_at(const App& app, float x, float y) {
    const TerminalTab* tab = app.terminal.active_tab();
    if (!tab) return std::nullopt;
    const render::Rect& rect = app.layout.terminal_panel;
    const render::Rect grid = terminal_grid_rect(rect, line_height(app));
    uint64_t column = uint64_t(std::max(0.0f, std::floor((x - grid.x) / cell_width(app))));
    uint64_t v = viewport_height(*tab);
    uint64_t r = uint64_t(
        std::max(0.0f, std::floor((y - grid.y) / line_height(app))));
    r = std::min(r, v == 0 ? 0 : v - 1);
    DisplayMetrics metrics = display_metrics(*tab);
    // First display row in view: with an extent of 500, 24 visible rows and a scroll of 10 it is
    // 466. Content shorter than the view starts at 0, which also keeps the unsigned subtraction
    // from wrapping.
    uint64_t top = metrics.extent > tab->scroll_back + v ? metrics.extent - (tab->scroll_back + v) : 0;
    uint64_t d = top + r;
    if (d >= metrics.total) return std::nullopt;
    DisplayLine line = display_line_at(*tab, metrics, d);
    if (line.kind != DisplayLine::Kind::Line || line.line < tab->screen_top) return std::nullopt;
    uint64_t columns = std::max<uint64_t>(tab->size.columns, 1);
    return std::pair(uint16_t(std::min<uint64_t>(line.line - tab->screen_top, 65535)),
                     uint16_t(std::min(column, columns - 1)));
}

// The helper is dropped while the panel still holds its state. Only the height survives the reset;
// tabs, queued opens and request tokens all start over.
void App::reset_terminal_panel() {
    TerminalPanel& panel = terminal;
    drop_terminal_helper(*this);
    float height = panel.height;
    panel = TerminalPanel{};
    panel.height = height;
    if (terminal_has_focus(*this)) focus = Focus::Editor;
    relayout();
    needs_redraw = true;
}

} // namespace zand::app
