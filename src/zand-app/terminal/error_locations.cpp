// Going through the file locations that the last failed command printed:
// its output is fetched, scanned for references with a line number, the
// distinct paths are looked for on disk in one background job, and each
// location is shown in turn as the selection with a notice; Enter opens it.

#include "zand-app/app/app.h"
#include "zand-app/app/state/user_event.h"
#include "zand-app/editor/state/find_state.h"
#include "zand-app/terminal/output_references.h"
#include "zand-app/terminal/row_store.h"
#include "zand-app/terminal/state/terminal_ops.h"
#include "zand-app/terminal/internal.h"
#include "zand-app/terminal/state/terminal_panel.h"
#include "zand-config/app_state.h"

#include "zand-i18n/cached_message.h"
#include "zand-i18n/format_message.h"
#include "zand-platform/background_pool.h"
#include "zand-platform/path_components.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace zand::app {

namespace {

// The most output lines one scan reads.
constexpr uint64_t SCAN_LINES_MAX = 20'000;
// What one scan keeps at most: output made of references must not turn
// into millions of file-system checks.
constexpr size_t CANDIDATES_MAX = 10'000;
// Reaching this limit skips only references to new paths; paths already known still gain
// locations. Reaching CANDIDATES_MAX instead ends the whole scan.
constexpr size_t DISTINCT_PATHS_MAX = 4'096;

// The map needs any two keys that PathEqual calls equal to hash alike, so both structs go through
// the platform's path functions and must be changed together.
struct PathHash {
    size_t operator()(std::string_view p) const { return platform::path_hash(p); }
};
struct PathEqual {
    bool operator()(std::string_view a, std::string_view b) const { return platform::paths_equal(a, b); }
};
// A distinct path's index and a line.
struct PathLineHash {
    size_t operator()(const std::pair<uint32_t, uint64_t>& k) const {
        return std::hash<uint64_t>{}(k.second * 0x9e3779b97f4a7c15ull ^ k.first);
    }
};

// A running command has no output_end, and equal ends mean it printed nothing; both are refused.
// Once this is true, callers may dereference both optionals.
bool finished_with_output(const CommandBlock& block) {
    return block.output_start && block.output_end && *block.output_start < *block.output_end;
}

std::pair<uint64_t, uint64_t> scan_range(const CommandBlock& block) {
    const uint64_t start = *block.output_start;
    return {start, std::min(*block.output_end, start + SCAN_LINES_MAX)};
}

// The answer at index i belongs to paths[i], which finish_error_scan relies on. It takes nothing
// from App, so it can also run in the background job.
std::vector<uint8_t> check_paths(const std::vector<std::string>& paths) {
    std::vector<uint8_t> exists;
    exists.reserve(paths.size());
    for (const std::string& path : paths) {
        // With an error code the check reports failure instead of throwing; a path that cannot be
        // examined then counts as missing.
        std::error_code error;
        exists.push_back(std::filesystem::exists(std::filesystem::path(path), error) && !error);
    }
    return exists;
}

// Dropping the scan, rather than keeping an empty one, lets the next key press scan the output
// again.
void no_location(App& app) {
    app.terminal.error_scan.reset();
    app.show_notice(ZAND_CACHED_MESSAGE("terminal-no-error-location"));
}

} // namespace

// The first call for a failed command starts a scan; later calls for the same tab and block only
// step through its locations. The scan then continues through scan_error_locations and
// finish_error_scan, which shows the first result.
void App::goto_failed_command(bool next) {
    TerminalPanel& panel = terminal;
    TerminalTab* tab = panel.active_tab();
    // 1.
    if (!tab) return;
    // While the alternate screen is on, the key belongs to the running program, so it is encoded
    // as F8 and sent on. The first modifier flag is set for the backward direction.
    if (tab->alternate_screen()) {
        std::string bytes;
        const pty::TerminalKey f8{pty::TerminalKey::Kind::Function, {}, 0, 8};
        if (pty::encode_key_event(f8, {!next, false, false}, tab->modes, tab->keyboard_flags, bytes))
            send_terminal_input(bytes);
        return;
    }
    // 2.
    auto failed = std::find_if(tab->blocks.rbegin(), tab->blocks.rend(), [](const CommandBlock& b) {
        // The search runs from the newest block back, passing over commands that succeeded, are
        // still running or printed nothing.
        return b.exit_code && *b.exit_code != 0 && finished_with_output(b);
    });
    if (failed == tab->blocks.rend()) {
        show_notice(ZAND_CACHED_MESSAGE("terminal-no-failed-commands"));
        return;
    }
    const CommandBlock& block = *failed;
    // 3.
    if (panel.error_scan && panel.error_scan->terminal_id == tab->id && panel.error_scan->block_id == block.block_id) {
        ErrorLocationScan& scan = *panel.error_scan;
        // While rows or the disk check are still awaited, a further press is ignored and does not
        // start a second scan.
        if (!scan.done || scan.locations.empty()) return;
        const size_t n = scan.locations.size();
        // Steps wrap at both ends. Adding n - 1 instead of subtracting 1 keeps the unsigned index
        // from going below zero: with n = 3, going back from 0 gives (0 + 2) % 3 = 2.
        scan.current = next ? (scan.current + 1) % n : (scan.current + n - 1) % n;
        show_error_location(*this);
        return;
    }
    // 4.
    std::erase_if(panel.row_requests,
                  [](const RowRequest& r) { return r.purpose == RowRequestPurpose::ErrorScan; });
    // Rows that still arrive for the requests erased above find no matching token in on_rows, so
    // they cannot mix into this new scan.
    ErrorLocationScan scan;
    scan.block_id = block.block_id;
    scan.terminal_id = tab->id;
    scan.direction = next;
    panel.error_scan = std::move(scan);
    const auto [start, end] = scan_range(block);
    const uint64_t fetch_end = std::min(end, tab->screen_top);
    // With nothing to fetch, or no helper to ask, the scan runs at once on the rows of the screen
    // alone.
    if (start >= fetch_end || !panel.connection) {
        scan_error_locations(*this, tab->id, start, {});
        return;
    }
    // The scan runs once the last batch of these requests has come in.
    request_rows(*this, *tab, start, fetch_end, RowRequestPurpose::ErrorScan);
}

// Takes fetched rows as one unbroken run starting at first_line, adds the rows on the screen, and
// hands the distinct paths to check_paths. The result comes back through App::finish_error_scan.
void scan_error_locations(App& app, uint16_t id, uint64_t first_line, std::vector<TerminalRow> rows) {
    TerminalPanel& panel = app.terminal;
    if (!panel.error_scan || panel.error_scan->terminal_id != id || panel.error_scan->done ||
        panel.error_scan->check != 0)
        return;
    ErrorLocationScan& scan = *panel.error_scan;
    // 1.
    const TerminalTab* tab = panel.tab_by_id(id);
    const CommandBlock* block = nullptr;
    if (tab) {
        // The block is looked up again by its id because the tab's blocks may have changed while
        // the rows were on their way.
        auto found = std::ranges::find(tab->blocks, scan.block_id, &CommandBlock::block_id);
        if (found != tab->blocks.end() && finished_with_output(*found)) block = &*found;
    }
    if (!block) {
        panel.error_scan.reset();
        return;
    }
    // 2. Folders stay bytes.
    std::string_view base = block->folder;
    // Holds the bytes that base views when the block has no folder, so it must outlive every
    // path_join below.
    std::string window_folder;
    if (base.empty() && app.folder) base = window_folder = app.folder->native();
    // 3, 4.
    const std::pair<uint64_t, uint64_t> range = scan_range(*block);
    const uint64_t start = range.first, end = range.second;
    std::vector<ErrorLocation> candidates;
    // Runs parallel to candidates: entry i is the position in paths of candidate i's path.
    std::vector<uint32_t> path_index;
    std::vector<std::string> paths;
    // Paths equal by components are one path.
    std::unordered_map<std::string, uint32_t, PathHash, PathEqual> path_ids;
    std::unordered_set<std::pair<uint32_t, uint64_t>, PathLineHash> seen;
    bool full = false;
    auto scan_row = [&](uint64_t line, const TerminalRow& row) {
        if (full || line < start || line >= end) return;
        // The line number is dereferenced below without a test, so this call must yield only
        // references that carry one.
        for (OutputReference& reference : find_row_references(row.text, false)) {
            // Relative paths are joined to the folder: "src/a.cpp" under "/work" becomes
            // "/work/src/a.cpp". Absolute paths, and all paths when no folder is known, stay as
            // printed.
            std::string path = reference.path.starts_with('/') || base.empty()
                                   ? std::move(reference.path)
                                   : platform::path_join(base, reference.path);
            auto known = path_ids.find(path);
            if (known == path_ids.end()) {
                if (paths.size() == DISTINCT_PATHS_MAX) continue;
                paths.push_back(path);
                known = path_ids.emplace(path, uint32_t(paths.size() - 1)).first;
            }
            // The column takes no part in the key, so a.c:5:1 and a.c:5:9 give one location, the
            // first one printed.
            if (!seen.emplace(known->second, *reference.line).second) continue;
            path_index.push_back(known->second);
            candidates.push_back({std::move(path), line, reference.start_column, line, reference.end_column,
                                  *reference.line - 1, reference.column ? *reference.column - 1 : 0});
            if (candidates.size() == CANDIDATES_MAX) {
                full = true;
                return;
            }
        }
    };
    // Stopping at screen_top keeps a line from being read twice, here and from the screen's rows
    // below.
    for (size_t i = 0; i < rows.size() && !full; ++i) {
        // Lines that reached the screen meanwhile are read from there.
        if (first_line + i >= tab->screen_top) break;
        scan_row(first_line + i, rows[i]);
    }
    for (size_t i = 0; i < tab->rows.size() && !full; ++i)
        scan_row(tab->screen_top + i, tab->rows[i]);
    // 5.
    if (candidates.empty()) {
        no_location(app);
        return;
    }
    // Only paths that exist count; the file system may be slow, so they
    // are looked for away from the window's thread.
    const uint64_t check = ++panel.error_checks;
    // The number ties the job's answer to this scan. If another scan has taken its place by then,
    // finish_error_scan sees a different number and drops the answer.
    scan.check = check;
    scan.locations = std::move(candidates);
    scan.path_index = std::move(path_index);
    // Without a proxy no event could bring the answer back, so the paths are checked right here.
    if (!app.proxy) {
        app.finish_error_scan(check, check_paths(paths));
        return;
    }
    platform::submit_background_job(
        [paths = std::move(paths), proxy = *app.proxy, to = EventTarget::of(app.window_id), check]() mutable {
            (void)post(proxy, to, UserEvent::ErrorPathsChecked{check, check_paths(paths)});
        });
}

// Keeps the locations whose path exists, in their printed order. A check of 0 is refused because
// that is the value of a scan whose paths have not been sent off yet.
void App::finish_error_scan(uint64_t check, std::vector<uint8_t> exists) {
    TerminalPanel& panel = terminal;
    if (!panel.error_scan || panel.error_scan->done || panel.error_scan->check != check || check == 0) return;
    ErrorLocationScan& scan = *panel.error_scan;
    size_t kept = 0;
    for (size_t i = 0; i < scan.locations.size(); ++i) {
        // A location without an index gets UINT32_MAX, which fails the bounds test below and drops
        // it.
        const uint32_t p = i < scan.path_index.size() ? scan.path_index[i] : UINT32_MAX;
        if (p >= exists.size() || !exists[p]) continue;
        // Survivors move down in place: if only locations 1 and 3 of four exist, they land in
        // slots 0 and 1 and the list shrinks to two. The test avoids moving an element onto
        // itself.
        if (kept != i) scan.locations[kept] = std::move(scan.locations[i]);
        ++kept;
    }
    scan.locations.resize(kept);
    // After the compaction the indices no longer line up with the locations.
    scan.path_index = {};
    if (kept == 0) {
        no_location(*this);
        return;
    }
    // 6.
    scan.state = 1;
    // Going forward starts at the first location, going backward at the last.
    scan.current = scan.direction ? 0 : kept - 1;
    scan.done = true;
    show_error_location(*this);
}

void show_error_location(App& app) {
    TerminalPanel& panel = app.terminal;
    if (!panel.error_scan) return;
    const ErrorLocationScan& scan = *panel.error_scan;
    if (scan.state != 1 || scan.current >= scan.locations.size()) return;
    // The notice counts from one: current 0 of 7 locations is shown as 1 of 7.
    app.show_notice_owned(i18n::format_message_current("terminal-error-position",
                                                       i18n::MessageArgs()
                                                           .set("index", double(scan.current + 1))
                                                           .set("total", double(scan.locations.size()))));
    if (TerminalTab* tab = panel.tab_by_id(scan.terminal_id)) {
        const ErrorLocation& at = scan.locations[scan.current];
        reveal_terminal_line(*tab, at.start_line);
        tab->selection = {at.start_line, at.start_column, at.end_line, at.end_column,
                          TerminalSelectionMode::Character};
    }
    // The revealed line may lie in history that the tab does not hold, so the visible rows are
    // requested after the scroll.
    app.request_visible_terminal_rows();
    app.needs_redraw = true;
}

} // namespace zand::app
